// The first file of a drop's or the clipboard's file list, from the program's own copy of the
// block, as a narrow path to open.
#pragma once

#include <vector>

#include "framework/text/cstring.h"

// Sets `path` to the first path of the DROPFILES block `block` (a copy in our own memory), in
// the ANSI code page, read whole whatever its length. False, `path` untouched, when the block
// fails a check of FindFirstListedPath (file_list.h) or its narrow list is not text of the ANSI
// code page: there is no file to open. Raises as NarrowPathFromWide does.
bool FirstListedFile(const std::vector<unsigned char>& block, CString* path);
