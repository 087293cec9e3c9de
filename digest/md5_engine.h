// The MD5 engine (md5.h) behind the interface of every engine.
#pragma once

#include "digest/digest_engine.h"
#include "digest/md5.h"

class Md5Engine final : public DigestEngine {
 public:
  Md5Engine();
  void Add(const unsigned char* data, std::size_t count) override;
  void Finish(unsigned char* digest) override;  // 16 bytes

 private:
  Md5State m_state;
};
