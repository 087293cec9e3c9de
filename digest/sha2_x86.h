// The SHA-2 compression functions (FIPS 180-4) on x86-64 instructions beyond the baseline: the
// SHA instructions for SHA-256, and the BMI2 rotations for both word sizes. Declared only where
// HASHDROP_SHA2_X86 is defined (x86-64, g++ or clang); each function only where its Has...()
// says the processor has the instructions.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define HASHDROP_SHA2_X86 1

namespace sha2_x86 {

// Whether this processor has the SHA, SSSE3 and SSE4.1 instructions that Sha256OnSha uses.
bool HasShaInstructions();
// Whether it has BMI2.
bool HasBmi2();

// Each runs the compression function over `count` whole blocks (64 bytes for SHA-256, 128 for
// SHA-512) at `blocks`, updating the eight chaining words at `state` (a to h).
void Sha256OnSha(uint32_t* state, const unsigned char* blocks, std::size_t count);
void Sha256OnBmi2(uint32_t* state, const unsigned char* blocks, std::size_t count);
void Sha512OnBmi2(uint64_t* state, const unsigned char* blocks, std::size_t count);

}  // namespace sha2_x86

#endif
