// The framework's texts on POSIX: a table compiled in from texts.inc, the same source the
// Windows string table is made from.
#include <cstring>

#include "framework/text/load_string.h"
#include "framework/text/texts.h"

int LoadFrameworkString(unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  for (const FrameworkText& entry : kFrameworkTexts) {
    if (entry.id != id) continue;
    std::size_t length = std::strlen(entry.text);
    if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, entry.text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  return 0;
}
