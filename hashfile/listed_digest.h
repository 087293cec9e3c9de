// The digest of a file named in a list, read as md5sum reads it: in large reads, standard input
// for "-".
#pragma once

#include "filedigest/file_digest.h"

// Computes the digest of the file that a list names `name` into `*digest`: 0, or the error's
// code (ErrorText words it). With `only_regular`, a file that is not a regular file (and "-")
// is left alone: kNotRegular. See ListedDigestFunction.
int ListedFileDigest(const char* name, bool only_regular, Digest* digest);
