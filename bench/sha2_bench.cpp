// The SHA-2 engines against libcrypto (engine_vs_libcrypto.h): each digest as the plain engine
// makes it, and SHA-224 and SHA-512/256 also on every other path that this processor has.
#include <string>
#include <vector>

#include "bench/engine_vs_libcrypto.h"
#include "digest/sha2.h"

int main(int argc, char** argv) {
  // The constructor argument is the digest length in bytes, so 28 is 224 bits. The engine class
  // matters as well: 28 on Sha512Engine pairs with SHA512-224, not SHA224.
  std::vector<engine_bench::Case> cases = {
      {"sha224", "SHA224", [] { return std::make_unique<Sha256Engine>(28); }},
      {"sha256", "SHA256", [] { return std::make_unique<Sha256Engine>(32); }},
      {"sha384", "SHA384", [] { return std::make_unique<Sha512Engine>(48); }},
      {"sha512", "SHA512", [] { return std::make_unique<Sha512Engine>(64); }},
      {"sha512_224", "SHA512-224", [] { return std::make_unique<Sha512Engine>(28); }},
      {"sha512_256", "SHA512-256", [] { return std::make_unique<Sha512Engine>(32); }},
  };
  const struct {
    Sha2Path path;
    const char* name;
  } paths[] = {{Sha2Path::kPortable, "portable"}, {Sha2Path::kBmi2, "bmi2"}};
  for (const auto& p : paths) {
    // The factories below capture this by value because they run inside Run, after the loop has
    // ended.
    const Sha2Path path = p.path;
    // If the fastest path is kBmi2, only "sha224_portable" is added here. The suffix keeps its
    // rates apart from those of "sha224", as the reporter stores the best by benchmark name.
    if (Sha256Engine::HasPath(path) && path != Sha256Engine::FastestPath()) {
      cases.push_back(
          {"sha224_" + std::string(p.name), "SHA224",
           [=] { return std::make_unique<Sha256Engine>(Sha256Engine::OnPathForTest(28, path)); }});
    }
    // Asked separately, since the fastest path is a property of each engine class.
    if (Sha512Engine::HasPath(path) && path != Sha512Engine::FastestPath()) {
      cases.push_back(
          {"sha512_256_" + std::string(p.name), "SHA512-256",
           [=] { return std::make_unique<Sha512Engine>(Sha512Engine::OnPathForTest(32, path)); }});
    }
  }
  return engine_bench::Run(argc, argv, cases);
}
