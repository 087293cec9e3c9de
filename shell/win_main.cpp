// The program's entry point.
#include <windows.h>

#include "framework/app.h"
#include "framework/dll_search_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // A DLL planted beside the program or in the current folder must not run.
  AfxRestrictDllSearch();
  return AfxWinMain(instance, previous, command_line, show);
}
