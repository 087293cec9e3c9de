// The program's command line, read in UTF-16 so that every name arrives whole.
#include "shell/command_line.h"

#include <windows.h>

#include <shellapi.h>

std::wstring FirstPathArgument(const wchar_t* command_line) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(command_line, &count);
  // Without room to split the line the program starts as without arguments.
  if (arguments == nullptr) return std::wstring();
  std::wstring first;
  try {
    // An empty argument ("") names nothing; a name of spaces is still a name.
    for (int i = 1; i < count && first.empty(); ++i) first = arguments[i];
  } catch (...) {
    LocalFree(arguments);
    throw;
  }
  LocalFree(arguments);
  return first;
}
