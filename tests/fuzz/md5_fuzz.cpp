// libFuzzer target: the engine must agree with OpenSSL's MD5 however a message is cut into
// runs and wherever the runs lie in memory.
//
// Input layout: byte 0 holds the start offset of each run (low 3 bits) and the number of
// cuts (high 5 bits); then two bytes per cut, little-endian: bits 0-14 the run's length (taken
// modulo what is left + 1), bit 15 asks for a negative count before the run, which must change
// nothing. The rest of the input is the message.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "digest/md5.h"

namespace {

// Feeds one run from its own allocation, exactly as long as the run, so that AddressSanitizer
// catches any read past it.
void add_run(Md5State& state, const uint8_t* run, size_t n, size_t offset) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[offset + n]);
  if (n > 0) std::memcpy(copy.get() + offset, run, n);
  md5_add(state, copy.get() + offset, static_cast<int32_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t offset = data[0] & 7;
  size_t cuts = data[0] >> 3;
  size_t at = 1;
  if (size - at < 2 * cuts) cuts = (size - at) / 2;
  const uint8_t* controls = data + at;
  at += 2 * cuts;
  const uint8_t* message = data + at;
  const size_t length = size - at;

  Md5State state;
  md5_begin(state);
  size_t done = 0;
  for (size_t i = 0; i < cuts; ++i) {
    const unsigned word = controls[2 * i] | (controls[2 * i + 1] << 8);
    const size_t n = (word & 0x7fff) % (length - done + 1);
    if (word & 0x8000) md5_add(state, message + done, -static_cast<int32_t>(n) - 1);
    add_run(state, message + done, n, offset);
    done += n;
  }
  add_run(state, message + done, length - done, offset);
  unsigned char got[16];
  md5_end(state, got);

  unsigned char want[16];
  unsigned int want_length = 0;
  if (EVP_Digest(message, length, want, &want_length, EVP_md5(), nullptr) != 1 ||
      want_length != 16) {
    std::fprintf(stderr, "OpenSSL's MD5 failed\n");
    std::abort();
  }
  if (std::memcmp(got, want, 16) != 0) {
    std::fprintf(stderr, "digest differs from OpenSSL's for a %zu-byte message in %zu cuts\n",
                 length, cuts);
    std::abort();
  }
  return 0;
}
