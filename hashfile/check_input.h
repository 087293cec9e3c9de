// What hashfile --check reads, where it differs by platform: lists and listed files opened by
// their names (UTF-8 in a list) and read in large pieces, standard input, and the English texts
// of the errors, as md5sum words them. POSIX half in check_input_posix.cpp, Win32 half in
// check_input_win.cpp.
//
// A second way to open a file beside CFile (framework/files/file.h), because hashfile -a and
// --check behave as md5sum and its kin do, not as HashDrop's window: a file is opened as they
// open it (others may go on writing it, a FIFO or device in a list is not waited for), and its
// errors are errno values with md5sum's words, where CFile's are CFileException causes with the
// framework's texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/text/cstring.h"

// An open file: a descriptor, or a Win32 handle.
using InputFile = std::intptr_t;

// OpenInput's answer for a file that is not a regular file, when only those were asked for.
constexpr int kNotRegular = -1;
// OpenInput's answer, when only regular files were asked for, for a file that could not be
// opened for want of descriptors: it is opened again in its turn, once the workers hold none.
constexpr int kNoDescriptor = -2;

// Opens the file named `name` for reading. With `only_regular`, a file that is not a regular
// file on disk (a FIFO, a device, a folder) is neither read nor waited for: kNotRegular, and
// nothing is left open. Returns 0 with `*file` open, or the error's code for ErrorText. A file
// is never opened onto standard input, output or error, which may be closed: another
// descriptor is taken, as coreutils' programs take one.
int OpenInput(const char* name, bool only_regular, InputFile* file);
// Gives the calling thread, a worker that opens and closes listed files, a descriptor table of
// its own where the system has them (Linux), holding standard input, output and error only:
// workers sharing the process's table wait for its lock at each open and close (on 15
// workers over small files, an eighth of their time), and take descriptors from the thread
// that reads the lists. True when the thread has its own table.
bool TakeOwnDescriptorTable();
// Standard input, which is never closed but by CloseStandardInput.
InputFile StandardInput();
// Closes standard input at the end of a run that read it: 0, or the error's code (a standard
// input that was closed when the program started).
int CloseStandardInput();
// Reads up to `size` bytes into `buffer`; `*count` is 0 at the end. Returns 0 or the error's
// code.
int ReadInput(InputFile file, void* buffer, std::size_t size, std::size_t* count);
// Closes a file that OpenInput opened.
void CloseInput(InputFile file);
// Whether `file` is a file on disk, whose reads never wait for a writer (a terminal, a pipe or
// a FIFO may).
bool IsDiskFile(InputFile file);

// The English text of the error `code`, as md5sum 9.1 words it in its messages ("No such file
// or directory", "Permission denied", "Is a directory", ...).
const char* ErrorText(int code);
// Whether the error `code` says that there is no such file (--ignore-missing passes it over).
bool IsMissingError(int code);
// Whether the error `code` says that the process has no descriptor or handle left.
bool IsOutOfDescriptors(int code);

// The listed `name` as the program writes its text: on Windows in the ANSI code page (the UTF-8
// bytes themselves under the manifest's UTF-8; before Windows 10 version 1903, a character
// that the code page cannot hold as "?"); on POSIX the bytes.
// `*storage` holds the text where it differs from `name` (never on POSIX): a long name is not
// copied.
const char* ListNameForOutput(const char* name, CString* storage);
