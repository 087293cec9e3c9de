// UTF-16 to UTF-8 and back, for the Windows test programs and probes that read texts from
// windows, resources and consoles and show or compare them in UTF-8. A header and one source
// (utf16_win.cpp) that the standalone probes compile in as well.
#pragma once

#include <string>

namespace support {

// `wide` in UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8(const std::wstring& wide);

// `utf8` in UTF-16 (a byte that is not UTF-8 becomes U+FFFD).
std::wstring Utf16(const std::string& utf8);

}  // namespace support
