// The program's entry point.
#include <windows.h>

#include "framework/app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // Nothing is ever loaded from the program's own folder: a DLL planted beside it must not run.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  return AfxWinMain(instance, previous, command_line, show);
}
