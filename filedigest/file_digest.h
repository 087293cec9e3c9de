// The MD5 digest of a file named by a path, and its text for the dialog.
#pragma once

#include <array>

#include "framework/files/file.h"
#include "framework/text/cstring.h"

using Digest = std::array<unsigned char, 16>;

// Reads the file at `path` from its first byte to its end in 1024-byte reads and returns the
// MD5 digest of every byte delivered. Raises CFileException (CException*) when the file
// cannot be opened, read or closed; never returns a partial digest. Creates nothing.
Digest ComputeFileDigest(const char* path);

// Opens the existing file at `path` for reading, others allowed to read but not to write, as
// every digest of a file opens it; raises the CFileException of a failed open (with the full
// path).
void OpenFileToDigest(CFile* file, const char* path);

// "0x" followed by two uppercase hexadecimal digits per digest byte: always 34 characters.
// Raises CMemoryException when the text cannot be allocated.
CString FormatDigestText(const Digest& digest);
