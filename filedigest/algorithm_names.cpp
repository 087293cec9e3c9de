#include "filedigest/algorithm_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "filedigest/text_units.h"

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Units that belong to a file name, a path or a URL wherever they stand...
bool IsNameUnit(char16_t c) {
  return IsLetterOrDigit(c) || c == u'_' || c == u'/' || c == u'\\' || c == u'~' || c == u'%';
}
// ...and those that do between two letters or digits ("gost_3.0.0.zip", "crc32c-1.2").
bool IsJoiningUnit(char16_t c) { return c == u'.' || c == u'-' || c == u'+'; }

struct Spelling {
  std::string_view written;
  std::vector<const DigestAlgorithm*> algorithms;
};

// Every spelling of the table once, with the rows that share it, longest first so that
// "sha-512/256" wins over "sha-512" and "sha384" over "sha3".
const std::vector<Spelling>& Spellings() {
  static const std::vector<Spelling> spellings = [] {
    std::vector<Spelling> all;
    for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
      for (std::string_view written : algorithm.spellings) {
        auto same = std::find_if(all.begin(), all.end(),
                                 [&](const Spelling& s) { return s.written == written; });
        if (same == all.end()) {
          all.push_back({written, {&algorithm}});
        } else {
          same->algorithms.push_back(&algorithm);
        }
      }
    }
    std::stable_sort(all.begin(), all.end(), [](const Spelling& a, const Spelling& b) {
      return a.written.size() > b.written.size();
    });
    return all;
  }();
  return spellings;
}

// The length of `written` at `at` of [at, end) in any case, else 0.
std::size_t Matches(const char16_t* text, std::size_t at, std::size_t end,
                    std::string_view written) {
  if (end - at < written.size()) return 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (Lower(text[at + i]) != static_cast<char16_t>(written[i])) return 0;
  }
  return written.size();
}

// Where the word of file-name units around [start, end) begins and ends.
std::size_t WordStart(const char16_t* text, std::size_t line_start, std::size_t start) {
  while (start > line_start) {
    const char16_t c = text[start - 1];
    if (IsNameUnit(c)) {
      --start;
    } else if (IsJoiningUnit(c) && start - 1 > line_start && IsLetterOrDigit(text[start - 2])) {
      --start;
    } else {
      break;
    }
  }
  return start;
}

std::size_t WordEnd(const char16_t* text, std::size_t end, std::size_t line_end) {
  while (end < line_end) {
    const char16_t c = text[end];
    if (IsNameUnit(c)) {
      ++end;
    } else if (IsJoiningUnit(c) && end + 1 < line_end && IsLetterOrDigit(text[end + 1])) {
      ++end;
    } else {
      break;
    }
  }
  return end;
}

bool HasManyLengths(const std::vector<const DigestAlgorithm*>& algorithms) {
  return std::any_of(algorithms.begin(), algorithms.end(), [](const DigestAlgorithm* a) {
    return a->make != nullptr && a->fewest_bytes != a->bytes;
  });
}

}  // namespace

bool NameFits(const AlgorithmNameInText& name, std::size_t bytes) {
  if (name.bytes != 0 && name.bytes != bytes) return false;
  return std::any_of(name.algorithms.begin(), name.algorithms.end(), [&](const DigestAlgorithm* a) {
    return a->make == nullptr || HasLength(*a, bytes);
  });
}

std::vector<AlgorithmNameInText> NamesInText(const char16_t* text, std::size_t start,
                                             std::size_t end) {
  std::vector<AlgorithmNameInText> names;
  for (std::size_t at = start; at < end; ++at) {
    if (!IsLetterOrDigit(text[at]) || (at > start && IsLetterOrDigit(text[at - 1]))) continue;
    for (const Spelling& spelling : Spellings()) {
      std::size_t name_end = at + Matches(text, at, end, spelling.written);
      if (name_end == at) continue;
      // "sums" before "sum": "BLAKE2SUMS" is one word.
      if (Matches(text, name_end, end, "sums") != 0) {
        name_end += 4;
      } else if (Matches(text, name_end, end, "sum") != 0) {
        name_end += 3;
      }
      // A length in bits after a name of many lengths: "BLAKE2b-256", "BLAKE2B512".
      std::size_t bytes = 0;
      if (HasManyLengths(spelling.algorithms)) {
        std::size_t digits = name_end < end && text[name_end] == u'-' ? name_end + 1 : name_end;
        std::size_t bits = 0, digits_end = digits;
        while (digits_end < end && IsDigit(text[digits_end]) && digits_end - digits < 4) {
          bits = bits * 10 + (text[digits_end++] - u'0');
        }
        if (digits_end > digits && (digits_end == end || !IsLetterOrDigit(text[digits_end])) &&
            bits % 8 == 0 && bits > 0) {
          bytes = bits / 8;
          name_end = digits_end;
        }
      }
      if (name_end < end && IsLetterOrDigit(text[name_end])) continue;  // part of a longer word
      // Part of a file name, a path or a URL: no name ("gost_3.0.0_windows.zip",
      // "https://example.org/sha256/", "SHA256SUMS.gpg").
      if (WordStart(text, start, at) != at || WordEnd(text, name_end, end) != name_end) break;
      names.push_back({at, name_end, spelling.algorithms, bytes});
      at = name_end - 1;
      break;
    }
  }
  return names;
}
