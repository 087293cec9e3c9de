// The file that the program is started with: dropped on its icon, sent from Explorer's "Send to"
// menu, or named on a command line.
#pragma once

#include <string>

// The first non-empty argument of `command_line` (as GetCommandLineW gives it, the program's own
// name first), split by Windows' own rules (CommandLineToArgvW); empty when there is none. Every
// argument is a path: there are no options, so "/?" and "-x" are names like any other.
std::wstring FirstPathArgument(const wchar_t* command_line);
