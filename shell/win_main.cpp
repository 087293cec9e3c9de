// The program's entry point.
#include <windows.h>

#include "framework/app.h"

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD flags);

// Keeps planted DLLs from loading. SetDefaultDllDirectories is looked up, not imported: Windows
// 7 without update KB2533623 lacks it, and a static import would stop the program from starting
// there. Without it (or should it fail), the current folder at least leaves the search.
void RestrictDllSearch() {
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

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // Nothing is loaded from the program's own folder or the current one (on Windows 7 without
  // KB2533623, nothing from the current one): a DLL planted there must not run.
  RestrictDllSearch();
  return AfxWinMain(instance, previous, command_line, show);
}
