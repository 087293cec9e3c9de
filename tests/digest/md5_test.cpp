// The MD5 engine against known answers, fed in every way a caller may feed it, and its state
// (bit count, chaining words, pending block) at the points where RFC 1321 pins it down.
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

using Digest = std::array<unsigned char, 16>;

using support::Hex;

Digest finish(Md5State& s) {
  Digest d;
  md5_end(s, d.data());
  return d;
}

// Feeds `message` in runs of `chunk` bytes (the last run may be shorter).
Digest digest_in_chunks(const std::string& message, size_t chunk) {
  Md5State s;
  md5_begin(s);
  for (size_t at = 0; at < message.size(); at += chunk) {
    const size_t n = std::min(chunk, message.size() - at);
    md5_add(s, message.data() + at, static_cast<int32_t>(n));
  }
  return finish(s);
}

Digest digest_whole(const std::string& message) {
  return digest_in_chunks(message, message.empty() ? 1 : message.size());
}

// The bytes i*31+7 (mod 256): no run of equal bytes, so a byte taken from the wrong place shows.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xff);
  return s;
}

// The part of the record that has meaning: count, chain and the pending bytes below the fill.
std::vector<unsigned char> meaningful_state(const Md5State& s) {
  const size_t fill = (s.bit_count_low >> 3) & 63;
  std::vector<unsigned char> v(4 + 4 + 16 + fill);
  std::memcpy(&v[0], &s.bit_count_low, 4);
  std::memcpy(&v[4], &s.bit_count_high, 4);
  std::memcpy(&v[8], s.chain, 16);
  std::memcpy(&v[24], s.pending, fill);
  return v;
}

std::string chain_bytes_hex(const Md5State& s) {
  unsigned char b[16];
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) b[4 * w + i] = static_cast<unsigned char>(s.chain[w] >> (8 * i));
  return Hex(b, 16);
}

struct KnownAnswer {
  const char* name;
  std::string message;
  const char* md5;
};

// RFC 1321, appendix A.5, and the million 'a's of the usual test suites.
const std::vector<KnownAnswer>& known_answers() {
  static const std::vector<KnownAnswer> table = {
      {"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"A", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"EightyDigits",
       "12345678901234567890123456789012345678901234567890"
       "123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"MillionA", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  return table;
}

void PrintTo(const KnownAnswer& k, std::ostream* os) { *os << k.name; }

class Md5KnownAnswer : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(Md5KnownAnswer, Whole) { EXPECT_EQ(GetParam().md5, Hex(digest_whole(GetParam().message))); }

TEST_P(Md5KnownAnswer, OneBytePerCall) {
  EXPECT_EQ(GetParam().md5, Hex(digest_in_chunks(GetParam().message, 1)));
}

TEST_P(Md5KnownAnswer, Chunks) {
  for (size_t chunk : {3, 63, 64, 65, 1024}) {
    EXPECT_EQ(GetParam().md5, Hex(digest_in_chunks(GetParam().message, chunk))) << chunk;
  }
}

// Two calls, split at every offset; for the long message, at every offset within the first
// two blocks and the last two (the cases repeat in between).
TEST_P(Md5KnownAnswer, SplitAtEveryOffset) {
  const std::string& m = GetParam().message;
  std::vector<size_t> splits;
  for (size_t at = 0; at <= m.size(); ++at) {
    if (at <= 128 || at + 128 >= m.size()) splits.push_back(at);
  }
  for (size_t at : splits) {
    Md5State s;
    md5_begin(s);
    md5_add(s, m.data(), static_cast<int32_t>(at));
    md5_add(s, m.data() + at, static_cast<int32_t>(m.size() - at));
    EXPECT_EQ(GetParam().md5, Hex(finish(s))) << "split at " << at;
  }
}

// The whole message from an address one past an aligned one, fed whole and in blocks.
TEST_P(Md5KnownAnswer, OddAddress) {
  const std::string& m = GetParam().message;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[m.size() + 1]);
  unsigned char* odd = buffer.get() + 1;
  std::memcpy(odd, m.data(), m.size());
  for (size_t chunk : {m.size(), size_t{64}, size_t{65}}) {
    if (chunk == 0) chunk = 1;
    Md5State s;
    md5_begin(s);
    for (size_t at = 0; at < m.size(); at += chunk)
      md5_add(s, odd + at, static_cast<int32_t>(std::min(chunk, m.size() - at)));
    EXPECT_EQ(GetParam().md5, Hex(finish(s))) << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Rfc1321, Md5KnownAnswer, ::testing::ValuesIn(known_answers()),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of zero or less, at the start, inside a block, on a block boundary and after
// md5_end, leaves count, chain and pending bytes as they were and reads nothing (a null
// pointer would crash if it did); the digest is that of the message without those calls.
TEST(Md5, CountsOfZeroOrLessChangeNothing) {
  const std::string m = pattern(200);
  const Digest want = digest_whole(m);
  const std::vector<int32_t> no_counts = {0, -1, -64, INT32_MIN};

  auto check_no_op = [&](Md5State& s, const char* where, size_t at) {
    const std::vector<unsigned char> before = meaningful_state(s);
    for (int32_t count : no_counts) {
      md5_add(s, nullptr, count);
      md5_add(s, m.data(), count);
      EXPECT_EQ(before, meaningful_state(s)) << where << " " << at << " count " << count;
    }
  };

  for (size_t chunk : {1, 7, 64, 100}) {
    Md5State s;
    md5_begin(s);
    check_no_op(s, "after begin", 0);
    for (size_t at = 0; at < m.size(); at += chunk) {
      md5_add(s, m.data() + at, static_cast<int32_t>(std::min(chunk, m.size() - at)));
      check_no_op(s, "after byte", at);
    }
    Digest got;
    md5_end(s, got.data());
    EXPECT_EQ(Hex(want), Hex(got)) << chunk;
    check_no_op(s, "after end", m.size());
  }
}

struct PaddingCase {
  size_t length;
  size_t padding;   // RFC 1321 3.1: 1 to 64 bytes, bringing the length to 56 mod 64
  const char* md5;  // of pattern(length)
};

void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class Md5Padding : public ::testing::TestWithParam<PaddingCase> {};

// After md5_end the count covers message, padding and the 8-byte length field; the pending
// bytes are the final block as RFC 1321 lays it out; and feeding that padded message by hand
// leaves the chain at the digest.
TEST_P(Md5Padding, CountFinalBlockAndDigest) {
  const PaddingCase& c = GetParam();
  const std::string m = pattern(c.length);

  std::string padded = m;
  padded += '\x80';
  padded.append(c.padding - 1, '\0');
  const uint64_t bits = uint64_t{c.length} * 8;
  for (int i = 0; i < 8; ++i) padded += static_cast<char>(bits >> (8 * i));
  ASSERT_EQ(0u, padded.size() % 64);

  Md5State s;
  md5_begin(s);
  md5_add(s, m.data(), static_cast<int32_t>(m.size()));
  const Digest got = finish(s);

  EXPECT_EQ(c.md5, Hex(got));
  EXPECT_EQ((c.length + c.padding + 8) * 8, s.bit_count_low);
  EXPECT_EQ(0u, s.bit_count_high);
  EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(padded.data()) + padded.size() - 64, 64),
            Hex(s.pending, 64));

  Md5State by_hand;
  md5_begin(by_hand);
  md5_add(by_hand, padded.data(), static_cast<int32_t>(padded.size()));
  EXPECT_EQ(c.md5, chain_bytes_hex(by_hand));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, Md5Padding,
    ::testing::Values(PaddingCase{0, 56, "d41d8cd98f00b204e9800998ecf8427e"},
                      PaddingCase{55, 1, "c9e512626618c9980ef21a96597af94c"},
                      PaddingCase{56, 64, "ecde7caa08e9f5657c863df107cac60a"},
                      PaddingCase{63, 57, "2f0301069e1c40af7f6c8f843b1b13f2"},
                      PaddingCase{64, 56, "b6bf87c24b1bc334e2541387a92b981b"},
                      PaddingCase{119, 1, "d5dc3d8264de3aa24dee105910ee27fe"},
                      PaddingCase{120, 64, "bcc139b3848923904860d1eefd6e5923"}),
    [](const auto& info) { return "Bytes" + std::to_string(info.param.length); });

// "abc": the length field is 24 bits, 0x18 then seven zero bytes, at the end of the one block;
// afterwards the count holds the padded 512 bits and the chain words are the digest.
TEST(Md5, StateAfterEndOfThreeBytes) {
  Md5State s;
  md5_begin(s);
  md5_add(s, "abc", 3);
  const Digest d = finish(s);

  EXPECT_EQ(512u, s.bit_count_low);
  EXPECT_EQ(0u, s.bit_count_high);
  const unsigned char length_field[8] = {0x18, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Hex(length_field, 8), Hex(s.pending + 56, 8));
  EXPECT_EQ(0x80, s.pending[3]);
  EXPECT_EQ(Hex(d), chain_bytes_hex(s));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(d));
}

}  // namespace
