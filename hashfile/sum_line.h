// A line of a sum file as coreutils' programs write it: "<digest>  <name>", "<digest> *<name>"
// with -b, "<TAG> (<name>) = <digest>" with --tag ("BLAKE2b-256" for a shorter BLAKE2b); a name
// with "\", a line end or a CR escaped, the line then starting with "\", except with -z.
#pragma once

#include "framework/text/cstring.h"
#include "hashfile/hashfile_options.h"
#include "hashfile/sum_digest.h"

// The line for the file `name` (as the program writes names) whose digest by `algorithm` is
// `digest`, in `form`, without its line end. Raises CMemoryException when it cannot be made.
CString SumLine(const char* name, const SumDigest& digest, const DigestAlgorithm& algorithm,
                const SumForm& form);
