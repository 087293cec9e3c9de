// MD5 message digest (RFC 1321), computed incrementally over byte runs of any length and
// alignment. A plain engine over a caller-owned record: no allocation, no I/O, no failure.
#pragma once

#include <cstdint>

// The running state of one digest. The fill level of `pending` is not stored: it is always
// (bit_count_low >> 3) & 63, the message length in bytes modulo 64.
struct Md5State {
  uint32_t bit_count_low;     // low 32 bits of the message length in bits
  uint32_t bit_count_high;    // high 32 bits of the message length in bits
  uint32_t chain[4];          // A, B, C, D
  unsigned char pending[64];  // bytes of the incomplete block
};

// 0x80 followed by 63 zero bytes; md5_end feeds a prefix of it as the message padding.
extern const unsigned char md5_padding[64];

// Starts a new message: zero length, chaining words at their initial values.
void md5_begin(Md5State& state);

// Appends `count` bytes at `data`; a count of zero or less changes nothing.
void md5_add(Md5State& state, const void* data, int32_t count);

// Appends padding and length and writes the 16-byte digest (A, B, C, D, each least
// significant byte first). The record must be reset with md5_begin before its next message.
void md5_end(Md5State& state, unsigned char digest[16]);
