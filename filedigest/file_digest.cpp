// The digest of a file by path, and the digest's text.
#include "filedigest/file_digest.h"

#include "digest/md5.h"
#include "framework/files/file.h"
#include "framework/text/exceptions.h"

namespace {

constexpr unsigned kChunkSize = 1024;

}  // namespace

void OpenFileToDigest(CFile* file, const char* path) {
  CFileException error(FileErrorCause::None, 0, nullptr);
  if (!file->Open(path, &error)) {
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
  }
}

Digest ComputeFileDigest(const char* path) {
  CFile file;  // released on every way out, which closes the file if it is still open
  OpenFileToDigest(&file, path);

  Md5State state;
  md5_begin(state);
  unsigned char chunk[kChunkSize];
  // Only a read of 0 bytes ends the file: a pipe may deliver short reads before its end.
  for (;;) {
    unsigned count = file.Read(chunk, kChunkSize);
    if (count == 0) break;
    md5_add(state, chunk, static_cast<int32_t>(count));
  }
  file.Close();  // before the digest is finished: a failed close yields no digest

  Digest digest;
  md5_end(state, digest.data());
  return digest;
}

CString FormatDigestText(const Digest& digest) {
  CString text("0x");
  for (unsigned char byte : digest) text.AppendFormat("%02X", static_cast<unsigned>(byte));
  return text;
}
