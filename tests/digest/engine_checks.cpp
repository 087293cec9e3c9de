/*
 * Runs a digest engine over a message in chosen runs and gives the result as hex, for comparison
 * with a known answer or with another implementation. The feeding checks all go through Feed,
 * which makes a new engine, adds the message piece by piece and finishes it once. The reference
 * side gets its digest from a command-line tool or from libcrypto, and reports its own failure as
 * an empty string, which no real digest equals.
 */
#include "tests/digest/engine_checks.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "tests/support/hex.h"
#include "tests/support/scratch.h"

#ifndef _WIN32
#include <openssl/evp.h>
#endif

namespace engine_checks {

namespace {

// Feeds `message` from address alignment `align` in runs whose sizes `next_run` gives.
std::string Feed(const MakeEngine& make, const std::string& message, std::size_t align,
                 const std::function<std::size_t(std::size_t at)>& next_run,
                 std::size_t digest_bytes) {
  // The extra byte keeps the buffer from being empty, so there is a real address to pass even for
  // an empty message at alignment 0.
  std::vector<unsigned char> copy(align + message.size() + 1);
  std::memcpy(copy.data() + align, message.data(), message.size());
  const unsigned char* bytes = copy.data() + align;
  auto engine = make();
  // An empty run changes nothing; not last, where it would hide an engine that keeps a whole
  // block pending until the next Add.
  engine->Add(bytes, 0);
  // next_run must return at least 1, or the loop never ends. It may return too much, since the run
  // is cut to what is left.
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t n = std::min(next_run(at), message.size() - at);
    engine->Add(bytes + at, n);
    at += n;
  }
  std::vector<unsigned char> digest(digest_bytes);
  engine->Finish(digest.data());
  return support::Hex(digest);
}

}  // namespace

std::string DigestHex(const MakeEngine& make, const std::string& message,
                      std::size_t digest_bytes) {
  return Feed(
      make, message, 0, [&](std::size_t) { return message.size(); }, digest_bytes);
}

std::string EveryFeeding(const MakeEngine& make, const std::string& message,
                         const std::string& expected_hex, std::size_t digest_bytes) {
  auto differs = [&](const std::string& got, const std::string& how) -> std::string {
    if (got == expected_hex) return "";
    return how + ": expected " + expected_hex + ", got " + got;
  };
  std::string fault = differs(DigestHex(make, message, digest_bytes), "whole");
  for (std::size_t split = 0; fault.empty() && split <= message.size(); ++split) {
    // For 3 bytes split at 1, the first run is 1 and the second asks for 3 but is cut to 2. Splits
    // at 0 and at the full size both feed the message whole.
    auto run = [&](std::size_t at) { return at < split ? split - at : message.size(); };
    fault = differs(Feed(make, message, 0, run, digest_bytes), "split at " + std::to_string(split));
  }
  // Up to 129 so that runs fall just short of, on and just past a block of 64 or 128 bytes.
  for (std::size_t size = 1; fault.empty() && size <= 129; ++size) {
    for (std::size_t align = 0; fault.empty() && align < 16; ++align) {
      fault =
          differs(Feed(
                      make, message, align, [&](std::size_t) { return size; }, digest_bytes),
                  "runs of " + std::to_string(size) + " from alignment " + std::to_string(align));
    }
  }
  return fault;
}

std::string GeneratedBytes(std::size_t count, unsigned seed) {
  // The standard fixes this generator's output for a given seed, so the bytes are the same with
  // every library; the cast below keeps the low eight bits of each number.
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(rng());
  return bytes;
}

std::vector<std::size_t> GeneratedLengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 600; ++n) lengths.push_back(n);
  for (std::size_t n : {1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 4096u, 65535u, 65536u, 65537u,
                        100000u, 262144u, 300001u})
    lengths.push_back(n);
  return lengths;
}

#ifndef _WIN32
std::string ToolDigest(const std::string& command, const std::string& message) {
  const scratch::Folder folder;
  const std::string path = folder.FullPath("message");
  scratch::WriteBytes(path, message);
  std::FILE* p = ::popen((command + " < '" + path + "'").c_str(), "r");
  if (!p) return "";
  std::string out;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  // A non-zero status, such as the shell's when the tool is not installed, discards whatever was
  // printed.
  if (::pclose(p) != 0) return "";
  // Tools like b2sum print the input's name after the digest; output without a blank is returned
  // whole.
  return out.substr(0, out.find_first_of(" \t\n"));
}

std::string EvpDigestHex(const char* name, const std::string& message) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (!md) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = EVP_Digest(message.data(), message.size(), digest, &length, md, nullptr) == 1;
  EVP_MD_free(md);
  return ok ? support::Hex(digest, length) : "";
}
#endif

}  // namespace engine_checks
