// A file read again with several engines: one read loop feeding every one of them at once.
#include "filedigest/file_digests.h"

#include <memory>

#include "filedigest/engine_crew.h"
#include "filedigest/file_digest.h"
#include "framework/files/file.h"

std::vector<std::vector<unsigned char>> ComputeFileDigests(const char* path,
                                                           const std::vector<DigestChoice>& choices,
                                                           unsigned chunk_bytes) {
  std::vector<std::unique_ptr<DigestEngine>> engines;
  for (const DigestChoice& choice : choices) {
    engines.push_back(MakeDigestEngine(*choice.algorithm, choice.bytes));
  }
  CFile file;  // released on every way out, which closes the file if it is still open
  OpenFileToDigest(&file, path);  // as a drop's file
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunk_bytes]);
  EngineCrew crew(engines);
  // Only a read of 0 bytes ends the file: a pipe may deliver short reads before its end.
  for (;;) {
    const unsigned count = file.Read(chunk.get(), chunk_bytes);
    if (count == 0) break;
    crew.Feed(chunk.get(), count);
  }
  file.Close();  // before the digests are finished: a failed close yields none

  std::vector<std::vector<unsigned char>> digests(choices.size());
  for (std::size_t i = 0; i < choices.size(); ++i) {
    digests[i].resize(choices[i].bytes);
    engines[i]->Finish(digests[i].data());
  }
  return digests;
}
