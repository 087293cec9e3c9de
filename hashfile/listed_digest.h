// The digest of a file named in a list or on the command line, read as coreutils' programs read
// it: in large reads, standard input for "-".
#pragma once

#include <cstddef>

#include "hashfile/sum_digest.h"

// What a worker asks before it reads a file that it opened ahead of its turn (see DigestQueue).
class ReadGate {
 public:
  // Before each open: waits while the files that the worker might hold are wanted elsewhere.
  virtual void BeforeOpen() = 0;
  // After the open (or its failure): true when the open stands; false when it must be done
  // again (a stream before it was found since, or its descriptor is wanted), the file closed
  // first.
  virtual bool MayRead() = 0;

 protected:
  ~ReadGate() = default;
};

// Computes the digest by `algorithm` of `bytes` of the file named `name` into `*digest`: 0, or
// the error's code (ErrorText words it). With `only_regular` (on a worker, through `gate`), a
// file that is not a regular file (and "-") is left alone: kNotRegular; so is one that cannot
// be opened for want of descriptors: kNoDescriptor. See ListedDigestFunction.
int ListedFileDigest(const char* name, bool only_regular, const DigestAlgorithm& algorithm,
                     std::size_t bytes, SumDigest* digest, ReadGate* gate);
