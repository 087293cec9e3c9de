// Feeding a long message in every way is quadratic in its length: these tests feed one whole
// and in runs of sizes chosen to meet the engines' blocks and buffers at many phases.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/digest/engine_checks.h"
#include "tests/support/hex.h"

namespace long_feedings {

// "" when `message` fed whole and in runs of each size in `runs` gives `expected_hex`, else how
// the first that differs was fed ("runs of 63: expected X, got Y").
inline std::string InRuns(const engine_checks::MakeEngine& make, const std::string& message,
                          const std::string& expected_hex, std::size_t digest_bytes,
                          const std::vector<std::size_t>& runs) {
  std::vector<std::size_t> all = runs;
  all.insert(all.begin(), std::max<std::size_t>(message.size(), 1));
  for (std::size_t run : all) {
    auto engine = make();
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    for (std::size_t at = 0; at < message.size(); at += run)
      engine->Add(bytes + at, std::min(run, message.size() - at));
    std::vector<unsigned char> digest(digest_bytes);
    engine->Finish(digest.data());
    const std::string got = support::Hex(digest);
    if (got != expected_hex)
      return "runs of " + std::to_string(run) + ": expected " + expected_hex + ", got " + got;
  }
  return "";
}

}  // namespace long_feedings
