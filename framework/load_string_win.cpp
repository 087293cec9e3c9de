// The framework's texts on Windows: loaded from the program's string table (strings.rc,
// made from texts.inc), so a program with a translated table shows translated texts.
#include <windows.h>

#include "framework/load_string.h"

int LoadFrameworkString(unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  return LoadStringA(GetModuleHandleA(nullptr), id, buffer, size);
}
