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

}  // namespace support
