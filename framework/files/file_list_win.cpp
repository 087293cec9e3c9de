// The first path of a checked file list, UTF-16 or ANSI, made the narrow path that is opened.
#include "framework/files/file_list_win.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "framework/files/file_list.h"
#include "framework/files/narrow_path_win.h"
#include "framework/text/code_page_win.h"

bool FirstListedFile(const std::vector<unsigned char>& block, CString* path) {
  ListedPath first;
  if (!FindFirstListedPath(block.data(), block.size(), &first)) return false;
  std::wstring wide;
  if (first.wide) {
    // Copied unit by unit's bytes: the list need not be aligned in the block.
    wide.resize(first.length);
    std::memcpy(wide.data(), block.data() + first.offset, first.length * sizeof(wchar_t));
  } else {
    // Older programs hand the list in the ANSI code page; its terminator was found in the
    // block. A byte takes at most one UTF-16 unit.
    wide.resize(first.length + 1);
    const char* narrow = reinterpret_cast<const char*>(block.data() + first.offset);
    if (!WideFromNarrow(narrow, wide.data(), wide.size())) return false;
    wide.resize(std::wcslen(wide.c_str()));
  }
  // One way to the narrow path for both forms: a name that the code page cannot hold is
  // refused, never opened under a stand-in.
  *path = NarrowPathFromWide(wide.data(), wide.size());
  return true;
}
