// Several digest engines fed the same bytes at once: the engines shared among a thread per
// processor (the caller's among them), started once for a file, each run of bytes hashed by all
// of them before Feed returns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "digest/digest_engine.h"

class EngineCrew {
 public:
  // Shares `engines` (kept by the caller, alive until the crew is gone) among at most as many
  // threads as there are engines and processors. Where no thread can be started, the caller's
  // thread feeds them all.
  explicit EngineCrew(const std::vector<std::unique_ptr<DigestEngine>>& engines);
  // Stops and joins the threads.
  ~EngineCrew();
  EngineCrew(const EngineCrew&) = delete;
  EngineCrew& operator=(const EngineCrew&) = delete;

  // Adds `count` bytes at `bytes` to every engine; returns once all have them. Raises
  // CNotSupportedException when an engine failed (a platform digest), on whichever thread.
  void Feed(const unsigned char* bytes, std::size_t count);

 private:
  // Adds the run to the engines of share `share`: every engine whose index, modulo the number of
  // shares, is `share`. False when one of them raised.
  bool FeedShare(std::size_t share);
  // A thread of the crew: its share of every run, until the crew stops.
  void Work(std::size_t share);

  const std::vector<std::unique_ptr<DigestEngine>>& m_engines;
  std::vector<std::thread> m_threads;
  std::size_t m_shares = 1;            // the caller's and each thread's
  std::mutex m_lock;                   // guards what follows
  std::condition_variable m_started;   // a run is there, or the crew stops
  std::condition_variable m_finished;  // every thread has fed its share
  const unsigned char* m_bytes = nullptr;
  std::size_t m_count = 0;
  unsigned long m_run = 0;  // the runs fed so far
  std::size_t m_busy = 0;   // threads still feeding the run
  bool m_stopping = false;
  bool m_failed = false;
};
