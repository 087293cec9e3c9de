/*
 * Add cuts the input into 64-byte blocks, and Compress folds each into the chaining value of the
 * current chunk. After a chunk's last block, PushChunk merges its value into the stack of subtrees
 * and StartChunk resets the per-chunk fields. Once any byte has been added, 1 to 64 bytes stay in
 * m_block between calls, so that Finish can compress the last block with its closing flags. Finish
 * then joins that chunk with the stack into the root.
 */
#include "digest/blake3.h"

#include <array>
#include <cstring>

namespace {

// The same words as SHA-256's initial values. They start each chunk and each parent node, and the
// first four also fill v8 to v11 in every compression.
constexpr uint32_t kIv[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                             0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// The flags are distinct bits, joined by OR: the only block of a message of up to 64 bytes carries
// kChunkStart, kChunkEnd and kRoot, which is 11.
constexpr uint32_t kChunkStart = 1u << 0;
constexpr uint32_t kChunkEnd = 1u << 1;
constexpr uint32_t kParent = 1u << 2;
constexpr uint32_t kRoot = 1u << 3;

constexpr std::size_t kBlockLen = 64;
constexpr std::size_t kChunkLen = 1024;
constexpr unsigned kBlocksPerChunk = kChunkLen / kBlockLen;

// The message word that each round's i-th input takes: the permutation applied between rounds,
// composed ahead of time so that every round reads the block directly.
constexpr std::array<std::array<uint8_t, 16>, 7> kSchedule = [] {
  constexpr uint8_t kPermutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  std::array<std::array<uint8_t, 16>, 7> s{};
  for (uint8_t i = 0; i < 16; ++i) s[0][i] = i;
  // Each row permutes the one before: input 0 reads word 0 in round 0, word 2 in round 1, and word
  // 3 in round 2, since s[2][0] = s[1][2] = 3.
  for (int r = 1; r < 7; ++r)
    for (int i = 0; i < 16; ++i) s[r][i] = s[r - 1][kPermutation[i]];
  return s;
}();

// `n` must be 1 to 31, as a shift by 32 is undefined; the rounds use 16, 12, 8 and 7.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t Load32(const unsigned char* p) {
  // Each byte is widened before its shift; as a promoted int, a high p[3] would be shifted into
  // the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void Store32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

#define BLAKE3_G(a, b, c, d, x, y) \
  do {                             \
    a = a + b + (x);               \
    d = Rotr(d ^ a, 16);           \
    c = c + d;                     \
    b = Rotr(b ^ c, 12);           \
    a = a + b + (y);               \
    d = Rotr(d ^ a, 8);            \
    c = c + d;                     \
    b = Rotr(b ^ c, 7);            \
  } while (0)

// The first four mixes work on the columns of the 4 by 4 state, the last four on its diagonals.
#define BLAKE3_ROUND(r)                                                   \
  do {                                                                    \
    BLAKE3_G(v0, v4, v8, v12, m[kSchedule[r][0]], m[kSchedule[r][1]]);    \
    BLAKE3_G(v1, v5, v9, v13, m[kSchedule[r][2]], m[kSchedule[r][3]]);    \
    BLAKE3_G(v2, v6, v10, v14, m[kSchedule[r][4]], m[kSchedule[r][5]]);   \
    BLAKE3_G(v3, v7, v11, v15, m[kSchedule[r][6]], m[kSchedule[r][7]]);   \
    BLAKE3_G(v0, v5, v10, v15, m[kSchedule[r][8]], m[kSchedule[r][9]]);   \
    BLAKE3_G(v1, v6, v11, v12, m[kSchedule[r][10]], m[kSchedule[r][11]]); \
    BLAKE3_G(v2, v7, v8, v13, m[kSchedule[r][12]], m[kSchedule[r][13]]);  \
    BLAKE3_G(v3, v4, v9, v14, m[kSchedule[r][14]], m[kSchedule[r][15]]);  \
  } while (0)

// The compression function, truncated to the 8 words that are the next chaining value (and the
// 32-byte digest at the root).
void Compress(const uint32_t cv[8], const unsigned char block[64], uint64_t counter,
              uint32_t block_len, uint32_t flags, uint32_t out[8]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = Load32(block + 4 * i);
  // `cv` is read in full before `out` is written, so Add may pass m_cv as both.
  uint32_t v0 = cv[0], v1 = cv[1], v2 = cv[2], v3 = cv[3];
  uint32_t v4 = cv[4], v5 = cv[5], v6 = cv[6], v7 = cv[7];
  uint32_t v8 = kIv[0], v9 = kIv[1], v10 = kIv[2], v11 = kIv[3];
  uint32_t v12 = static_cast<uint32_t>(counter), v13 = static_cast<uint32_t>(counter >> 32);
  uint32_t v14 = block_len, v15 = flags;
  BLAKE3_ROUND(0);
  BLAKE3_ROUND(1);
  BLAKE3_ROUND(2);
  BLAKE3_ROUND(3);
  BLAKE3_ROUND(4);
  BLAKE3_ROUND(5);
  BLAKE3_ROUND(6);
  out[0] = v0 ^ v8;
  out[1] = v1 ^ v9;
  out[2] = v2 ^ v10;
  out[3] = v3 ^ v11;
  out[4] = v4 ^ v12;
  out[5] = v5 ^ v13;
  out[6] = v6 ^ v14;
  out[7] = v7 ^ v15;
}

#undef BLAKE3_ROUND
#undef BLAKE3_G

// A parent node's chaining value (or, with kRoot in `flags`, its output) from its two children.
void Parent(const uint32_t left[8], const uint32_t right[8], uint32_t flags, uint32_t out[8]) {
  // Both children are copied into the block before `out` is written, so `out` may be one of them,
  // as in PushChunk and Finish.
  unsigned char block[64];
  for (int i = 0; i < 8; ++i) {
    Store32(block + 4 * i, left[i]);
    Store32(block + 32 + 4 * i, right[i]);
  }
  Compress(kIv, block, 0, kBlockLen, kParent | flags, out);
}

}  // namespace

Blake3Engine::Blake3Engine() { StartChunk(); }

void Blake3Engine::StartChunk() {
  // The chunk counter is not touched here: Add advances it after PushChunk, which needs the old
  // value.
  std::memcpy(m_cv, kIv, sizeof m_cv);
  m_blocks_done = 0;
  m_block_len = 0;
}

void Blake3Engine::PushChunk(const uint32_t cv[8]) {
  uint32_t merged[8];
  std::memcpy(merged, cv, sizeof merged);
  // Every trailing zero bit of the count of chunks so far closes one subtree.
  for (uint64_t total = m_chunk_counter + 1; (total & 1) == 0; total >>= 1)
    Parent(m_stack[--m_stack_size], merged, 0, merged);
  std::memcpy(m_stack[m_stack_size++], merged, sizeof merged);
}

void Blake3Engine::Add(const unsigned char* data, std::size_t count) {
  while (count > 0) {
    // A full block is compressed only once more input shows that it is not the message's last.
    if (m_block_len == kBlockLen) {
      const uint32_t start = m_blocks_done == 0 ? kChunkStart : 0;
      // True for the chunk's sixteenth block, when 15 are done. Its output goes to the stack
      // instead of m_cv.
      if (m_blocks_done + 1 == kBlocksPerChunk) {
        uint32_t cv[8];
        Compress(m_cv, m_block, m_chunk_counter, kBlockLen, start | kChunkEnd, cv);
        PushChunk(cv);
        ++m_chunk_counter;
        StartChunk();
      } else {
        Compress(m_cv, m_block, m_chunk_counter, kBlockLen, start, m_cv);
        ++m_blocks_done;
        m_block_len = 0;
      }
    }
    // Blocks straight from the input while more follows each.
    if (m_block_len == 0) {
      // Strictly greater, so that a final 64 bytes are buffered, not compressed. Given 1025 bytes,
      // a new engine compresses 16 blocks from the input, pushes chunk 0 and keeps 1 byte for
      // chunk 1.
      while (count > kBlockLen) {
        const uint32_t start = m_blocks_done == 0 ? kChunkStart : 0;
        if (m_blocks_done + 1 == kBlocksPerChunk) {
          uint32_t cv[8];
          Compress(m_cv, data, m_chunk_counter, kBlockLen, start | kChunkEnd, cv);
          PushChunk(cv);
          ++m_chunk_counter;
          StartChunk();
        } else {
          Compress(m_cv, data, m_chunk_counter, kBlockLen, start, m_cv);
          ++m_blocks_done;
        }
        data += kBlockLen;
        count -= kBlockLen;
      }
    }
    const std::size_t n = count < kBlockLen - m_block_len ? count : kBlockLen - m_block_len;
    std::memcpy(m_block + m_block_len, data, n);
    m_block_len += static_cast<unsigned>(n);
    data += n;
    count -= n;
  }
}

void Blake3Engine::Finish(unsigned char* digest) {
  // The zeros need no marker, because m_block_len enters the compression and tells padding from
  // data. An empty message is one zero block of length 0.
  std::memset(m_block + m_block_len, 0, kBlockLen - m_block_len);
  const uint32_t flags = (m_blocks_done == 0 ? kChunkStart : 0) | kChunkEnd;
  uint32_t out[8];
  // An empty stack means that no chunk was pushed, so the message is at most 1024 bytes and its
  // only chunk is the root.
  if (m_stack_size == 0) {
    Compress(m_cv, m_block, m_chunk_counter, m_block_len, flags | kRoot, out);
  } else {
    // The last chunk and then the stack's subtrees, right to left, up to the root.
    Compress(m_cv, m_block, m_chunk_counter, m_block_len, flags, out);
    while (m_stack_size > 1) Parent(m_stack[--m_stack_size], out, 0, out);
    // Only the topmost merge carries kRoot. With three chunks the stack holds one entry, chunks 0
    // and 1 merged, and chunk 2 becomes its right sibling here.
    Parent(m_stack[0], out, kRoot, out);
  }
  for (int i = 0; i < 8; ++i) Store32(digest + 4 * i, out[i]);
}
