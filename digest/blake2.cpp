#include "digest/blake2.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace {

// The message word order of each round; rounds past the tenth start again at the first.
constexpr unsigned char kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// What differs between the two variants: word size, rounds, the rotations of G and the
// initialisation vector.
struct Blake2b {
  using Word = std::uint64_t;
  static constexpr std::size_t kBlockBytes = 128;
  static constexpr int kRounds = 12;
  static constexpr int kRotations[4] = {32, 24, 16, 63};
  static constexpr Word kIv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                  0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                  0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
};

struct Blake2s {
  using Word = std::uint32_t;
  static constexpr std::size_t kBlockBytes = 64;
  static constexpr int kRounds = 10;
  static constexpr int kRotations[4] = {16, 12, 8, 7};
  static constexpr Word kIv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

// A little-endian word: one load where the machine is little-endian.
template <class Word>
Word LoadLe(const unsigned char* p) {
  Word v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native != std::endian::little) {
    v = 0;
    for (int i = static_cast<int>(sizeof(Word)) - 1; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

// The mixing function G on words a, b, c, d of `v` with message words x and y.
template <class V, int A, int B, int C, int D>
inline void Mix(typename V::Word* v, typename V::Word x, typename V::Word y) {
  v[A] = v[A] + v[B] + x;
  v[D] = std::rotr(v[D] ^ v[A], V::kRotations[0]);
  v[C] = v[C] + v[D];
  v[B] = std::rotr(v[B] ^ v[C], V::kRotations[1]);
  v[A] = v[A] + v[B] + y;
  v[D] = std::rotr(v[D] ^ v[A], V::kRotations[2]);
  v[C] = v[C] + v[D];
  v[B] = std::rotr(v[B] ^ v[C], V::kRotations[3]);
}

// One round: G down the four columns, then along the four diagonals. A template on the round, so
// that the message schedule is constant and the compiler keeps `v` in registers where it can.
template <class V, int R>
inline void Round(typename V::Word* v, const typename V::Word* m) {
  constexpr const unsigned char* s = kSigma[R % 10];
  Mix<V, 0, 4, 8, 12>(v, m[s[0]], m[s[1]]);
  Mix<V, 1, 5, 9, 13>(v, m[s[2]], m[s[3]]);
  Mix<V, 2, 6, 10, 14>(v, m[s[4]], m[s[5]]);
  Mix<V, 3, 7, 11, 15>(v, m[s[6]], m[s[7]]);
  Mix<V, 0, 5, 10, 15>(v, m[s[8]], m[s[9]]);
  Mix<V, 1, 6, 11, 12>(v, m[s[10]], m[s[11]]);
  Mix<V, 2, 7, 8, 13>(v, m[s[12]], m[s[13]]);
  Mix<V, 3, 4, 9, 14>(v, m[s[14]], m[s[15]]);
}

// The compression function F over one block of which `bytes` are message (the rest zero),
// counting them first; `last` sets the final flag.
template <class V>
void Compress(Blake2State<typename V::Word, V::kBlockBytes>& state, const unsigned char* block,
              std::size_t bytes, bool last) {
  using Word = typename V::Word;
  state.count[0] += static_cast<Word>(bytes);
  if (state.count[0] < bytes) ++state.count[1];
  Word m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLe<Word>(block + i * sizeof(Word));
  Word v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = state.chain[i];
    v[i + 8] = V::kIv[i];
  }
  v[12] ^= state.count[0];
  v[13] ^= state.count[1];
  if (last) v[14] = ~v[14];
  [&]<int... R>(std::integer_sequence<int, R...>) { (Round<V, R>(v, m), ...); }
  (std::make_integer_sequence<int, V::kRounds>{});
  for (int i = 0; i < 8; ++i) state.chain[i] ^= v[i] ^ v[i + 8];
}

template <class V>
void Begin(Blake2State<typename V::Word, V::kBlockBytes>& state, std::size_t digest_bytes) {
  assert(digest_bytes >= 1 && digest_bytes <= sizeof state.chain);
  std::memcpy(state.chain, V::kIv, sizeof state.chain);
  // The parameter block's first word: digest length, no key, fanout 1, depth 1.
  state.chain[0] ^= 0x01010000 ^ static_cast<typename V::Word>(digest_bytes);
  state.count[0] = state.count[1] = 0;
  std::memset(state.pending, 0, sizeof state.pending);
  state.fill = 0;
  state.digest_bytes = digest_bytes;
}

template <class V>
void Add(Blake2State<typename V::Word, V::kBlockBytes>& state, const unsigned char* data,
         std::size_t count) {
  constexpr std::size_t kBlock = V::kBlockBytes;
  const std::size_t room = kBlock - state.fill;
  if (count <= room) {
    std::memcpy(state.pending + state.fill, data, count);
    state.fill += count;
    return;
  }
  // A byte lies beyond the pending block, so that block is not the last.
  if (state.fill > 0) {
    std::memcpy(state.pending + state.fill, data, room);
    data += room;
    count -= room;
    Compress<V>(state, state.pending, kBlock, false);
  }
  for (; count > kBlock; data += kBlock, count -= kBlock) Compress<V>(state, data, kBlock, false);
  std::memcpy(state.pending, data, count);
  state.fill = count;
}

template <class V>
void Finish(Blake2State<typename V::Word, V::kBlockBytes>& state, unsigned char* digest) {
  // The last block, zero-padded; for an empty message, a block of zeros counting nothing.
  std::memset(state.pending + state.fill, 0, V::kBlockBytes - state.fill);
  Compress<V>(state, state.pending, state.fill, true);
  constexpr std::size_t kWord = sizeof(typename V::Word);
  for (std::size_t i = 0; i < state.digest_bytes; ++i)
    digest[i] = static_cast<unsigned char>(state.chain[i / kWord] >> (8 * (i % kWord)));
}

}  // namespace

Blake2bEngine::Blake2bEngine(std::size_t digest_bytes) { Begin<Blake2b>(m_state, digest_bytes); }

void Blake2bEngine::Add(const unsigned char* data, std::size_t count) {
  ::Add<Blake2b>(m_state, data, count);
}

void Blake2bEngine::Finish(unsigned char* digest) { ::Finish<Blake2b>(m_state, digest); }

Blake2sEngine::Blake2sEngine(std::size_t digest_bytes) { Begin<Blake2s>(m_state, digest_bytes); }

void Blake2sEngine::Add(const unsigned char* data, std::size_t count) {
  ::Add<Blake2s>(m_state, data, count);
}

void Blake2sEngine::Finish(unsigned char* digest) { ::Finish<Blake2s>(m_state, digest); }
