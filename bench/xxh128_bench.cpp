// Throughput of the XXH3-128 engine: in memory from 64 B to 64 MiB, and reading a cached 1 GiB
// file against the whole `xxhsum -H2` process on the same file (xxhsum uses the processor's
// vector instructions; this engine is portable C++).
#include "bench/tool_peer.h"
#include "digest/xxh128.h"

int main(int argc, char** argv) {
  return tool_peer::Main<Xxh128Engine>(argc, argv, "XXH3-128", "xxhsum -H2", 16);
}
