// The SHA-2 engines against libcrypto (engine_vs_libcrypto.h). SHA-224 and SHA-256 run twice:
// on the path that the processor picks, and on the portable code.
#include "bench/engine_vs_libcrypto.h"
#include "digest/sha2.h"

int main(int argc, char** argv) {
  return engine_bench::Run(
      argc, argv,
      {
          {"sha224", "SHA224", [] { return std::make_unique<Sha256Engine>(28); }},
          {"sha224_portable", "SHA224",
           [] { return std::make_unique<Sha256Engine>(Sha256Engine::PortableForTest(28)); }},
          {"sha256", "SHA256", [] { return std::make_unique<Sha256Engine>(32); }},
          {"sha256_portable", "SHA256",
           [] { return std::make_unique<Sha256Engine>(Sha256Engine::PortableForTest(32)); }},
          {"sha384", "SHA384", [] { return std::make_unique<Sha512Engine>(48); }},
          {"sha512", "SHA512", [] { return std::make_unique<Sha512Engine>(64); }},
          {"sha512_224", "SHA512-224", [] { return std::make_unique<Sha512Engine>(28); }},
          {"sha512_256", "SHA512-256", [] { return std::make_unique<Sha512Engine>(32); }},
      });
}
