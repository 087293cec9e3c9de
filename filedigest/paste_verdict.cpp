#include "filedigest/paste_verdict.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "filedigest/algorithm_names.h"

#include "filedigest/text_units.h"

namespace {

// Words that make a line's digest no file's: git's commit ids, 7-Zip's digest over the data and
// the names of a folder.
constexpr std::u16string_view kNotAFilesDigest[] = {u"commit", u"for data and names"};

bool SaysNotAFile(const char16_t* text, std::size_t start, std::size_t end) {
  for (std::u16string_view words : kNotAFilesDigest) {
    for (std::size_t at = start; at + words.size() <= end; ++at) {
      if (at > start && IsLetterOrDigit(text[at - 1])) continue;
      std::size_t i = 0;
      while (i < words.size() && Lower(text[at + i]) == words[i]) ++i;
      if (i == words.size() && (at + i == end || !IsLetterOrDigit(text[at + i]))) return true;
    }
  }
  return false;
}

// Whether the line holds a value of its own, a word of 8 hexadecimal digits or more (7-Zip's
// "CRC32: 1A2B3C4D"): a name with a value is a label, no heading for the lines below.
bool HoldsAValue(const char16_t* text, std::size_t start, std::size_t end) {
  for (std::size_t at = start; at < end;) {
    if (!IsLetterOrDigit(text[at])) {
      ++at;
      continue;
    }
    std::size_t word = at;
    bool hex = true;
    for (; at < end && IsLetterOrDigit(text[at]); ++at) hex = hex && HexValue(text[at]) >= 0;
    if (hex && at - word >= 8) return true;
  }
  return false;
}

// The lengths that fixed-length algorithms have: an unnamed digest of such a length is also
// tried with the algorithms of many lengths (a 64-digit one as BLAKE2b-256).
bool IsUsualLength(std::size_t bytes) {
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    if (algorithm.make != nullptr && algorithm.fewest_bytes == algorithm.bytes &&
        algorithm.bytes == bytes) {
      return true;
    }
  }
  return false;
}

// The algorithms that `names` give a digest of `bytes`, in the table's order; `unchecked` is set
// to the first one of them that HashDrop does not compute.
std::vector<DigestChoice> NamedChoices(const std::vector<const AlgorithmNameInText*>& names,
                                       std::size_t bytes, const char** unchecked) {
  std::vector<DigestChoice> choices;
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    for (const AlgorithmNameInText* name : names) {
      if (name->bytes != 0 && name->bytes != bytes) continue;
      if (std::find(name->algorithms.begin(), name->algorithms.end(), &algorithm) ==
          name->algorithms.end()) {
        continue;
      }
      if (algorithm.make == nullptr) {
        if (*unchecked == nullptr) *unchecked = algorithm.name;
      } else if (HasLength(algorithm, bytes)) {
        choices.push_back({&algorithm, bytes});
      }
      break;
    }
  }
  return choices;
}

std::vector<DigestChoice> UnnamedChoices(std::size_t bytes) {
  std::vector<DigestChoice> choices;
  if (!IsUsualLength(bytes)) return choices;
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    if (algorithm.make != nullptr && HasLength(algorithm, bytes)) {
      choices.push_back({&algorithm, bytes});
    }
  }
  return choices;
}

std::vector<const AlgorithmNameInText*> Pointers(const std::vector<AlgorithmNameInText>& names) {
  std::vector<const AlgorithmNameInText*> pointers;
  for (const AlgorithmNameInText& name : names) pointers.push_back(&name);
  return pointers;
}

// The algorithms of the digest, given the names of its line and the heading over it; `unchecked`
// takes the first algorithm that they give it and HashDrop does not compute.
std::vector<DigestChoice> Choices(const char16_t* text, const DigestInText& digest,
                                  const std::vector<AlgorithmNameInText>& line_names,
                                  const std::vector<AlgorithmNameInText>& heading,
                                  const char** unchecked) {
  const std::size_t bytes = digest.bytes.size();
  if (digest.base64) {
    // "sha512-...": the name before the dash, and nothing else.
    const std::vector<AlgorithmNameInText> name =
        NamesInText(text, digest.named_by, digest.digits_start - 1);
    return NamedChoices(Pointers(name), bytes, unchecked);
  }
  // The last fitting name wholly before the digest, else the first after it.
  const AlgorithmNameInText* named = nullptr;
  for (const AlgorithmNameInText& name : line_names) {
    if (!NameFits(name, bytes)) continue;
    if (name.end <= digest.digits_start) {
      named = &name;
    } else if (name.start >= digest.digits_end) {
      if (named == nullptr) named = &name;
      break;
    }
  }
  std::vector<const AlgorithmNameInText*> given;
  if (named != nullptr) {
    given.push_back(named);
  } else {
    for (const AlgorithmNameInText& name : heading) {
      if (NameFits(name, bytes)) given.push_back(&name);
    }
  }
  return given.empty() ? UnnamedChoices(bytes) : NamedChoices(given, bytes, unchecked);
}

}  // namespace

CandidatePlan PlanCandidates(const char16_t* text, const DigestsInText& found) {
  CandidatePlan plan;
  const char* unchecked = nullptr;
  std::vector<AlgorithmNameInText> heading;
  // One pass over the lines up to the last digest's: a line without a digest but with names is a
  // heading for the digests below it.
  const std::size_t length = found.digests.empty() ? 0 : found.digests.back().whole_line_end;
  std::size_t next = 0, line_start = 0;
  for (std::size_t at = 0; at <= length && next < found.digests.size(); ++at) {
    if (at < length && !IsLineBreak(text[at])) continue;
    const std::size_t start = line_start;
    line_start = at + 1;
    if (found.digests[next].digits_start >= at) {
      std::vector<AlgorithmNameInText> names = NamesInText(text, start, at);
      if (!names.empty() && !HoldsAValue(text, start, at)) heading = std::move(names);
      continue;
    }
    const DigestInText& first = found.digests[next];
    const std::vector<AlgorithmNameInText> names =
        NamesInText(text, first.whole_line_start, first.whole_line_end);
    const bool excluded = SaysNotAFile(text, first.whole_line_start, first.whole_line_end);
    for (; next < found.digests.size() && found.digests[next].digits_start < at; ++next) {
      if (excluded) continue;
      const char* digest_unchecked = nullptr;
      std::vector<DigestChoice> choices =
          Choices(text, found.digests[next], names, heading, &digest_unchecked);
      if (!choices.empty()) {
        plan.candidates.push_back({next, std::move(choices)});
      } else if (unchecked == nullptr) {
        unchecked = digest_unchecked;
      }
    }
    // A digest of several lines (gpg's groups): the lines it goes on over are its own.
    const std::size_t digits_end = found.digests[next - 1].digits_end;
    if (digits_end > at) {
      for (; at < digits_end; ++at) {
        if (IsLineBreak(text[at])) line_start = at + 1;
      }
      --at;
    }
  }
  if (plan.candidates.empty()) plan.unchecked_name = unchecked;
  return plan;
}

PasteVerdict JudgePastedText(const std::u16string& text, const char* path, const Digest* md5) {
  PasteVerdict verdict;
  verdict.found = FindDigestsInText(text.data(), text.size());
  const CandidatePlan plan = PlanCandidates(text.data(), verdict.found);
  if (plan.candidates.empty()) {
    if (plan.unchecked_name != nullptr) {
      verdict.result = PasteResult::kNotChecked;
      verdict.unchecked_name = plan.unchecked_name;
    }
    return verdict;
  }
  if (path == nullptr || md5 == nullptr) {
    verdict.result = PasteResult::kNoFileYet;
    return verdict;
  }
  const DigestChoice md5_choice = {&Md5Algorithm(), Md5Algorithm().bytes};
  auto is_md5 = [&](const DigestChoice& c) { return c == md5_choice; };
  // MD5 is the field's: a match needs no read.
  for (const Candidate& candidate : plan.candidates) {
    const std::vector<unsigned char>& bytes = verdict.found.digests[candidate.index].bytes;
    if (std::any_of(candidate.choices.begin(), candidate.choices.end(), is_md5) &&
        std::equal(bytes.begin(), bytes.end(), md5->begin(), md5->end())) {
      verdict.result = PasteResult::kMatch;
      verdict.md5 = true;
      verdict.index = candidate.index;
      verdict.algorithms = Md5Algorithm().name;
      return verdict;
    }
  }
  // Every other algorithm that a candidate needs, in the table's order, in one read.
  std::vector<DigestChoice> needed;
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    std::set<std::size_t> lengths;
    for (const Candidate& candidate : plan.candidates) {
      for (const DigestChoice& choice : candidate.choices) {
        if (choice.algorithm == &algorithm && !is_md5(choice)) lengths.insert(choice.bytes);
      }
    }
    for (std::size_t bytes : lengths) needed.push_back({&algorithm, bytes});
  }
  std::vector<std::vector<unsigned char>> computed = ComputeFileDigests(path, needed);
  std::vector<unsigned char> field(md5->begin(), md5->end());
  auto file_digest = [&](const DigestChoice& choice) -> const std::vector<unsigned char>& {
    if (is_md5(choice)) return field;
    return computed[std::find(needed.begin(), needed.end(), choice) - needed.begin()];
  };
  for (const Candidate& candidate : plan.candidates) {
    const std::vector<unsigned char>& bytes = verdict.found.digests[candidate.index].bytes;
    for (const DigestChoice& choice : candidate.choices) {
      if (file_digest(choice) == bytes) {
        verdict.result = PasteResult::kMatch;
        verdict.md5 = is_md5(choice);
        verdict.index = candidate.index;
        verdict.algorithms = ShownAlgorithmName(*choice.algorithm, choice.bytes);
        return verdict;
      }
    }
  }
  // None matches: what was compared.
  std::vector<DigestChoice> compared;
  std::set<std::vector<unsigned char>> different;
  bool md5_only = true;
  for (const Candidate& candidate : plan.candidates) {
    different.insert(verdict.found.digests[candidate.index].bytes);
    md5_only = md5_only && std::any_of(candidate.choices.begin(), candidate.choices.end(), is_md5);
  }
  for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
    for (const Candidate& candidate : plan.candidates) {
      for (const DigestChoice& choice : candidate.choices) {
        if (choice.algorithm == &algorithm &&
            std::find(compared.begin(), compared.end(), choice) == compared.end()) {
          compared.push_back(choice);
        }
      }
    }
  }
  verdict.md5 = md5_only;
  for (const DigestChoice& choice : compared) {
    // Spaced: "SHA-512/256" holds a slash of its own.
    if (!verdict.algorithms.empty()) verdict.algorithms += " / ";
    verdict.algorithms += ShownAlgorithmName(*choice.algorithm, choice.bytes);
  }
  verdict.different = different.size();
  if (verdict.different == 1) {
    verdict.result = PasteResult::kDiffers;
    verdict.index = plan.candidates.front().index;
    for (const DigestChoice& choice : plan.candidates.front().choices) {
      verdict.file_digests.push_back(
          {ShownAlgorithmName(*choice.algorithm, choice.bytes), file_digest(choice)});
    }
  } else {
    verdict.result = PasteResult::kMatchesNone;
  }
  return verdict;
}

std::string DigestLines(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string lines;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 32 == 0) lines += '\n';
    lines += kDigits[bytes[i] >> 4];
    lines += kDigits[bytes[i] & 15];
  }
  return lines;
}
