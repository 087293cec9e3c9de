// What every engine's tests share: a message fed whole, split at every offset and from every
// alignment, and (natively) the reference tools and libcrypto run on generated input.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "digest/digest_engine.h"

namespace engine_checks {

using MakeEngine = std::function<std::unique_ptr<DigestEngine>()>;

// The digest of `message` (as lowercase hex) fed in runs: first the whole message at once, then
// split in two at every offset, then in runs of every size from 1 to 129 bytes, each from a copy
// at every address alignment 0 to 15. Returns "" when all of them give `expected_hex`, else what
// the first one that differs gave and how it was fed ("split at 63: expected X, got Y").
std::string EveryFeeding(const MakeEngine& make, const std::string& message,
                         const std::string& expected_hex, std::size_t digest_bytes);

// The digest of `message` fed at once, as lowercase hex.
std::string DigestHex(const MakeEngine& make, const std::string& message, std::size_t digest_bytes);

// Bytes from a fixed-seed generator, so that a failure repeats.
std::string GeneratedBytes(std::size_t count, unsigned seed);

// The lengths that generated messages take: every length up to a few blocks of the largest block
// size (where padding and block boundaries are dense), then some up to a few hundred KiB.
std::vector<std::size_t> GeneratedLengths();

#ifndef _WIN32
// Runs `command` with its standard input from a file holding `message` and returns the first
// word of its standard output (a tool's digest); "" when it fails.
std::string ToolDigest(const std::string& command, const std::string& message);

// libcrypto's digest of `message` by the EVP algorithm named `name` ("SHA3-256", "BLAKE2b512"),
// as lowercase hex.
std::string EvpDigestHex(const char* name, const std::string& message);
#endif

}  // namespace engine_checks
