// The DLL search of both programs, restricted before anything loads a DLL.
#include <windows.h>

#include "framework/files/dll_search_win.h"

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD flags);

}  // namespace

void AfxRestrictDllSearch() {
  // SetDefaultDllDirectories is looked up, not imported: Windows 7 without update KB2533623
  // lacks it, and a static import would stop the program from starting there. Without it (or
  // should it fail), the current folder at least leaves the search.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Through void (*)(): the one cast between function pointer types that GCC does not warn of.
  auto set_default_dll_directories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default_dll_directories != nullptr &&
      set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return;
  }
  SetDllDirectoryW(L"");
}
