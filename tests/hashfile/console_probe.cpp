// Runs a program on this process's console and reads back what the console shows, for the test
// of hashfile.exe on a real Windows console (run under wineconsole):
//   console_probe OUT PROGRAM [ARGS...]
// The console is widened first so that no line wraps. OUT (UTF-8) then holds the console's
// output code page, the program's exit status, and every line of the screen with text on it,
// read as characters (ReadConsoleOutputCharacterW).
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/utf16.h"

namespace {

// The command line of PROGRAM [ARGS...], each word quoted (the test's words hold no quotes).
std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: console_probe OUT PROGRAM [ARGS...]\n");
    return 2;
  }
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return 3;
  const COORD size = {400, info.dwSize.Y};
  if (!SetConsoleScreenBufferSize(screen, size)) return 4;

  std::wstring command = CommandLine(argc - 2, argv + 2);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(argv[2], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 5;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  if (!GetConsoleScreenBufferInfo(screen, &info)) return 6;
  std::string shown;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    const COORD at = {0, row};
    if (!ReadConsoleOutputCharacterW(screen, cells.data(), info.dwSize.X, at, &read)) return 7;
    cells.resize(read);
    cells.erase(cells.find_last_not_of(L' ') + 1);
    if (!cells.empty()) shown += support::Utf8(cells) + "\n";
  }

  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 8;
  std::fprintf(out, "code page %u\nstatus %lu\n%s", GetConsoleOutputCP(), status, shown.c_str());
  std::fclose(out);
  return 0;
}
