// The RIPEMD-160 engine against libcrypto's (engine_vs_libcrypto.h), which is portable C.
#include "bench/engine_vs_libcrypto.h"
#include "digest/ripemd160.h"

int main(int argc, char** argv) {
  return engine_bench::Run(
      argc, argv, {{"ripemd160", "RIPEMD160", [] { return std::make_unique<Ripemd160Engine>(); }}});
}
