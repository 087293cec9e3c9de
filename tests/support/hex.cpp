// Digests as text for the tests.
#include "tests/support/hex.h"

#include <cctype>

namespace support {

std::string Hex(const void* bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* byte = static_cast<const unsigned char*>(bytes);
  std::string text;
  text.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // The high nibble comes first, so 0x3A becomes "3a". Reading through unsigned char keeps the
    // index within 0 to 15 for bytes of 0x80 and above.
    text += kDigits[byte[i] >> 4];
    text += kDigits[byte[i] & 0xF];
  }
  return text;
}

std::string ShownDigest(const std::string& lower_hex) {
  std::string text = "0x";
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char c : lower_hex) text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::u16string Upper(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

std::u16string Pairs(const std::u16string& digits, char16_t separator) {
  std::u16string pairs;
  // With an odd count the last digit stands alone: "abc" and ':' give "ab:c".
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    if (i > 0) pairs += separator;
    pairs += digits.substr(i, 2);
  }
  return pairs;
}

}  // namespace support
