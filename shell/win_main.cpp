// The program's entry point.
#include <windows.h>

#include "framework/files/dll_search_win.h"
#include "framework/window/app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // A DLL planted beside the program or in the current folder must not run.
  AfxRestrictDllSearch();
  return AfxWinMain(instance, previous, command_line, show);
}
