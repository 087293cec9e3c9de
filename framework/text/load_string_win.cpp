// The framework's texts on Windows: loaded from the program's string table (strings.rc, made
// from texts.inc), in the run's one language, so a program with a translated table shows
// translated texts where the code page can hold them.
#include <windows.h>

#include <cstring>

#include "framework/text/code_page_win.h"
#include "framework/text/load_string.h"
#include "framework/text/resource_language_win.h"

int LoadFrameworkString(unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  // A block of 16 counted UTF-16 texts holds each text; a missing one counts zero.
  HMODULE module = GetModuleHandleW(nullptr);
  const auto* entry = static_cast<const WCHAR*>(AfxLoadResource(module, RT_STRING, id / 16 + 1));
  if (entry == nullptr) return 0;
  for (unsigned i = 0; i < id % 16; ++i) entry += 1 + *entry;
  // The run's language was chosen for a code page that holds its texts: nothing is replaced
  // here, and a text longer than the buffer is cut between two characters.
  LossyNarrowFromWide(entry + 1, *entry, buffer, static_cast<std::size_t>(size));
  return static_cast<int>(std::strlen(buffer));
}
