// The SHA-256 compression function (FIPS 180-4) on the x86 SHA instructions, for processors
// that have them. Declared only where HASHDROP_SHA256_X86 is defined (x86-64, g++ or clang).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define HASHDROP_SHA256_X86 1

namespace sha256_x86 {

// Whether this processor has the SHA, SSSE3 and SSE4.1 instructions that Compress uses.
bool Available();

// Runs the compression function over `count` whole 64-byte blocks at `blocks`, updating the
// eight chaining words at `state` (a to h). Only where Available().
void Compress(uint32_t* state, const unsigned char* blocks, std::size_t count);

}  // namespace sha256_x86

#endif
