// A check on texts that are cut or shortened: whether they are still well-formed UTF-8.
#pragma once

#include <string>

namespace support {

// True when `text` is well-formed UTF-8 (no stray, missing or overlong bytes).
bool IsUtf8(const std::string& text);

}  // namespace support
