// The names of digest algorithms written in copied text, found by the table's spellings: whole
// words only, never a word that is part of a file name, a path or a URL.
#pragma once

#include <cstddef>
#include <vector>

#include "filedigest/digest_algorithms.h"

struct AlgorithmNameInText {
  std::size_t start;  // units [start, end) of the text
  std::size_t end;
  std::vector<const DigestAlgorithm*> algorithms;  // every row that the word can name
  std::size_t bytes;  // the length that the name gives ("BLAKE2b-256": 32), else 0
};

// Whether the name can name a digest of `bytes`: one of its algorithms has that length (an
// algorithm that HashDrop only names has every length).
bool NameFits(const AlgorithmNameInText& name, std::size_t bytes);

// The names in units [start, end) of `text`, in their order.
std::vector<AlgorithmNameInText> NamesInText(const char16_t* text, std::size_t start,
                                             std::size_t end);
