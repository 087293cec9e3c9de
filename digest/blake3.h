// BLAKE3 in its hash mode, 32-byte digest, from "BLAKE3: one function, fast everywhere" (O'Connor,
// Aumasson, Neves, Wilcox-O'Hearn, 2020): 1024-byte chunks of 64-byte blocks, each chunk's
// chaining value pushed on a stack that merges complete subtrees as soon as they are known not to
// be the root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digest/digest_engine.h"

class Blake3Engine final : public DigestEngine {
 public:
  Blake3Engine();
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // 32 bytes

 private:
  // Pushes the chaining value of chunk number `m_chunk_counter`, a chunk known not to be the
  // last, merging it with the subtrees on the stack that it completes.
  void PushChunk(const uint32_t cv[8]);

  // Starts chunk number `m_chunk_counter` from the key.
  void StartChunk();

  // Chaining values of complete subtrees, the leftmost first; 2^64 bytes are 2^54 chunks.
  uint32_t m_stack[54][8];
  unsigned m_stack_size = 0;

  // The chunk being filled: its chaining value after `m_blocks_done` blocks, and the block
  // that follows them, kept until it is known whether it is the chunk's (or the message's) last.
  uint32_t m_cv[8];
  uint64_t m_chunk_counter = 0;
  unsigned m_blocks_done = 0;
  unsigned char m_block[64];
  unsigned m_block_len = 0;
};
