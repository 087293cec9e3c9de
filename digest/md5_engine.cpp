/*
 * Adapts md5_begin, md5_add and md5_end to the DigestEngine interface.
 */
#include "digest/md5_engine.h"

#include <algorithm>
#include <cstdint>

Md5Engine::Md5Engine() { md5_begin(m_state); }

void Md5Engine::Add(const unsigned char* data, std::size_t count) {
  // md5_add takes a signed 32-bit count.
  constexpr std::size_t kMostAtOnce = 1u << 30;
  // A run of 2^31 + 5 bytes goes in as 2^30, 2^30 and 5.
  while (count > 0) {
    const std::size_t n = std::min(count, kMostAtOnce);
    md5_add(m_state, data, static_cast<int32_t>(n));
    data += n;
    count -= n;
  }
}

void Md5Engine::Finish(unsigned char* digest) { md5_end(m_state, digest); }
