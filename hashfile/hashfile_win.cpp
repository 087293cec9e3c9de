// hashfile's entry point and its lines on Windows. The arguments come from the system in
// UTF-16 (wmain): the run time's narrow argv would already have put a look-alike in place of a
// character that the ANSI code page cannot hold. A console is written in UTF-16 too.
#include <windows.h>
// After windows.h.
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "framework/files/dll_search_win.h"
#include "framework/files/narrow_path_win.h"
#include "framework/text/code_page_win.h"
#include "framework/text/cstring.h"
#include "hashfile/hashfile.h"
#include "hashfile/run_output.h"

namespace {

// The console that `stream` writes to, or null when it goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  const std::intptr_t os_handle = _get_osfhandle(_fileno(stream));
  if (os_handle == -1) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

bool WriteLine(std::FILE* stream, LineParts parts, char end) {
  HANDLE console = ConsoleOf(stream);
  if (console == nullptr) {
    // Standard output's lines are held in the C library's buffer until FlushOutputLines.
    for (const char* part : parts) {
      if (std::fputs(part, stream) < 0) return false;
    }
    return std::fputc(end, stream) != EOF && (stream == stdout || std::fflush(stream) == 0);
  }
  // A console takes the line whole, as characters.
  CString whole;
  for (const char* part : parts) whole += part;
  const char* text = whole;
  // A console would show the narrow bytes in its own code page (437, 850, 866, ...), not in
  // the program's: it gets characters. Every other target gets the bytes.
  wchar_t wide[1024];
  const std::size_t line_end = 2;
  if (!WideFromNarrow(text, wide, sizeof wide / sizeof wide[0] - line_end)) {
    return std::fputs(text, stream) >= 0 && std::fputc(end, stream) != EOF &&
           (stream == stdout || std::fflush(stream) == 0);
  }
  std::fflush(stream);  // anything written to the stream before goes first
  std::size_t length = std::wcslen(wide);
  if (end == '\n') wide[length++] = L'\r';
  wide[length++] = static_cast<wchar_t>(end);
  DWORD written = 0;
  if (!WriteConsoleW(console, wide, static_cast<DWORD>(length), &written, nullptr) ||
      written != length) {
    errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

bool FlushOutputLines() { return std::fflush(stdout) == 0; }

bool WriteOutputLine(LineParts parts, char end) { return WriteLine(stdout, parts, end); }

bool WriteErrorLine(LineParts parts) { return WriteLine(stderr, parts, '\n'); }

int wmain(int argc, wchar_t** argv) {
  // A DLL planted beside the program or in the current folder must not run.
  AfxRestrictDllSearch();
  // The options are read from the UTF-8 form of the arguments, and a list is named in UTF-8 as
  // its lines name files; a path for the dialog's routine goes to the code page from UTF-16.
  // Kept apart from the C++ allocator, so that a run short of memory still reads its command
  // line and reports each path.
  auto** utf8 = static_cast<char**>(std::calloc(static_cast<std::size_t>(argc) + 1, sizeof(char*)));
  if (utf8 == nullptr) return 1;
  for (int i = 0; i < argc; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    utf8[i] = static_cast<char*>(std::calloc(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, 1));
    if (utf8[i] == nullptr) return 1;
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8[i], bytes, nullptr, nullptr);
  }
  return RunHashfile(
      argc, utf8,
      [](HashfileRun* run, int index, void* context) {
        const wchar_t* wide = static_cast<wchar_t**>(context)[index];
        try {
          HashForField(run, NarrowPathFromWide(wide, std::wcslen(wide)));
        } catch (CException* error) {
          run->Report(error);  // a name the code page cannot hold, or no memory for its narrow form
        }
      },
      argv);
}
