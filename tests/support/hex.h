// Digests as text, for comparing with the references: lowercase pairs as RFC 1321 and md5sum
// print them, and the program's own form, "0x" and uppercase pairs.
#pragma once

#include <cstddef>
#include <string>

namespace support {

// Two lowercase hexadecimal digits per byte.
std::string Hex(const void* bytes, std::size_t count);

// The same for a container of bytes (std::array, std::vector, std::string).
template <typename Bytes>
std::string Hex(const Bytes& bytes) {
  return Hex(bytes.data(), bytes.size());
}

// A digest as the program shows it: "0x" followed by the digits of `lower_hex` in uppercase.
std::string ShownDigest(const std::string& lower_hex);

// Copied digests as pages and tools write them: the text with ASCII letters in uppercase, and the
// digits as pairs separated by `separator` (certutil's spaces, colons).
std::u16string Upper(std::u16string text);
std::u16string Pairs(const std::u16string& digits, char16_t separator);

}  // namespace support
