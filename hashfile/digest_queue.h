// The digests of listed files computed on worker threads, a fixed number ahead, and taken back
// in the order in which the files were listed. The workers are started once for a run.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "filedigest/file_digest.h"
#include "framework/cstring.h"

// Computes the digest of the file that a list names `name` into `*digest`; returns 0, or the
// error's code. With `only_regular`, a file that is not a regular file is left alone and
// kNotRegular returned (see check_input.h). Must not raise.
using ListedDigestFunction = int (*)(const char* name, bool only_regular, Digest* digest);

class DigestQueue {
 public:
  // Files whose digests may be computed ahead of the one whose result is next: the memory
  // held does not grow with the list.
  static constexpr std::size_t kInFlight = 16;

  // One listed file: its name and listed digest, and once computed, its digest or error.
  struct Item {
    CString name;
    Digest listed;
    Digest computed;
    int error = 0;
    bool done = false;
  };

  // Starts `workers` threads (two at most) that run `compute` on regular files. With none (or
  // none that could be started), each digest is computed on the calling thread when it is
  // taken.
  DigestQueue(ListedDigestFunction compute, unsigned workers);
  // Waits for the files in hand and stops the workers.
  ~DigestQueue();
  DigestQueue(const DigestQueue&) = delete;
  DigestQueue& operator=(const DigestQueue&) = delete;

  bool IsEmpty() const { return m_head == m_tail; }
  bool IsFull() const { return m_tail - m_head == kInFlight; }

  // Queues the file named `name` (copied), listed with the digest `listed`; not when full.
  // Raises CMemoryException when the name cannot be copied.
  void Add(const char* name, const Digest& listed);

  // Waits for the oldest file's result and takes it out of the queue; the item stays valid
  // until the next Add. A file that is not a regular file is read here, on the calling thread:
  // in its turn, after every file listed before it, and never by two threads at once. Not
  // when empty.
  Item& TakeOldest();

 private:
  // A worker: computes the queued files in their order until the queue is destroyed.
  void Work();

  ListedDigestFunction m_compute;
  std::array<Item, kInFlight> m_items;  // item number n is at n % kInFlight
  // Item numbers: the oldest not taken, the next to start computing, the next to add.
  std::size_t m_head = 0;
  std::size_t m_next = 0;
  std::size_t m_tail = 0;
  bool m_stopping = false;
  unsigned m_idle = 0;                 // workers waiting for a file
  bool m_waiting = false;              // the taker waits for the oldest item
  std::mutex m_lock;                   // guards the numbers, the flags above and each item's `done`
  std::condition_variable m_queued;    // a file was added, or the queue is stopping
  std::condition_variable m_computed;  // the oldest item is done
  std::array<std::thread, 2> m_workers;
  unsigned m_started = 0;
};
