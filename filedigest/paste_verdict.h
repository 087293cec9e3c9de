// The verdict on a pasted text: which of its digests is the file's, by which algorithm. Every
// digest in the text is a candidate, checked with the algorithm that its name gives, or, without
// a name, with every algorithm of its length that HashDrop computes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "filedigest/digest_text.h"
#include "filedigest/file_digest.h"
#include "filedigest/file_digests.h"

// A digest of the text to check, and the algorithms to check it with.
struct Candidate {
  std::size_t index;                  // of DigestsInText::digests
  std::vector<DigestChoice> choices;  // in the table's order
};

struct CandidatePlan {
  std::vector<Candidate> candidates;  // in the text's order
  // When none can be checked: the name of the algorithm, of those that HashDrop does not
  // compute, that the first named digest is given to ("GOST"), else null.
  const char* unchecked_name = nullptr;
};

// The candidates of `found` (FindDigestsInText's digests of `text`). A name decides a digest's
// algorithm: on its line (the last one before it that fits its length, else the first after it),
// else on a line above that holds names but no digest (a heading, or a label of PowerShell's
// Format-List: "Algorithm : SHA256" over "Hash : ..."; not one with a value of its own), up to the
// next such line. A name that does not fit the digest's length names none. A digest on a line that
// says it is no file's (a git commit, 7-Zip's digest "for data and names") is no candidate.
CandidatePlan PlanCandidates(const char16_t* text, const DigestsInText& found);

enum class PasteResult {
  kNothing,      // no digest that can be checked: no box
  kNotChecked,   // digests only of algorithms that HashDrop does not compute: `unchecked_name`
  kNoFileYet,    // digests, but no file hashed yet
  kMatch,        // digest `index` is the file's by `algorithms` (one name)
  kDiffers,      // one candidate (once or more often), digest `index`, by none of `algorithms`
  kMatchesNone,  // `different` candidates, none of them the file's
};

struct PasteVerdict {
  PasteResult result = PasteResult::kNothing;
  DigestsInText found;
  std::size_t index = 0;
  std::size_t different = 0;
  // MD5 alone was in question: the boxes of the field's own digest, which name no algorithm.
  bool md5 = false;
  std::string algorithms;  // the names compared (kMatch: the one matched), "/" between them
  const char* unchecked_name = nullptr;
  // kDiffers: the file's digest by each algorithm compared, named, in the table's order.
  std::vector<std::pair<std::string, std::vector<unsigned char>>> file_digests;
};

// The verdict on `text` for the file at `path` whose MD5 is `md5` (both null while no file has
// been hashed). MD5 is known from the field; any other algorithm needs the file read again, all
// of them in one read. Raises the file's CFileException when it cannot be read, as a drop does.
PasteVerdict JudgePastedText(const std::u16string& text, const char* path, const Digest* md5);

// A digest's bytes as lowercase hexadecimal digits, as the sum programs write them, in lines of
// 64 digits (a SHA-512 on two lines), so that a box does not grow wider than a screen.
std::string DigestLines(const std::vector<unsigned char>& bytes);
