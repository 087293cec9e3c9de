// The BLAKE2b and BLAKE2s engines against libcrypto's (engine_vs_libcrypto.h), which is portable
// C.
#include "bench/engine_vs_libcrypto.h"
#include "digest/blake2.h"

int main(int argc, char** argv) {
  return engine_bench::Run(
      argc, argv,
      {{"blake2b_512", "BLAKE2B-512", [] { return std::make_unique<Blake2bEngine>(64); }},
       {"blake2s_256", "BLAKE2S-256", [] { return std::make_unique<Blake2sEngine>(32); }}});
}
