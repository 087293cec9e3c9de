// Throughput of the BLAKE3 engine: in memory from 64 B to 64 MiB, and reading a cached 1 GiB
// file against the whole `b3sum --num-threads 1` process on the same file (b3sum's one thread
// uses the processor's vector instructions; this engine is portable C++).
#include "bench/tool_peer.h"
#include "digest/blake3.h"

int main(int argc, char** argv) {
  return tool_peer::Main<Blake3Engine>(argc, argv, "BLAKE3", "b3sum --num-threads 1", 32);
}
