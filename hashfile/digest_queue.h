// The digests of listed files computed on worker threads, a fixed number ahead, and taken back
// in the order in which the files were listed. The workers are started once for a run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/text/cstring.h"
#include "hashfile/listed_digest.h"
#include "hashfile/sum_digest.h"

// Computes the digest by `algorithm` of `bytes` of the file named `name` into `*digest`;
// returns 0, or the error's code. With `only_regular` (on a worker, which passes `gate`), a
// file that is not a regular file is left alone and kNotRegular returned (see check_input.h),
// and kNoDescriptor for one that found no descriptor. Must not raise.
using ListedDigestFunction = int (*)(const char* name, bool only_regular,
                                     const DigestAlgorithm& algorithm, std::size_t bytes,
                                     SumDigest* digest, ReadGate* gate);

class DigestQueue {
 public:
  // One listed file: its name, listed digest and the length to compute, and once computed, its
  // digest or error.
  struct Item {
    CString name;
    SumDigest listed;
    std::size_t bytes = 0;
    SumDigest computed;
    int error = 0;
  };

  // Starts `workers` threads that run `compute` on regular files, by `algorithm`. With none (or
  // none that could be started), each digest is computed on the calling thread when it is
  // taken.
  DigestQueue(ListedDigestFunction compute, const DigestAlgorithm& algorithm, unsigned workers);
  // Waits for the files in hand and stops the workers.
  ~DigestQueue();
  DigestQueue(const DigestQueue&) = delete;
  DigestQueue& operator=(const DigestQueue&) = delete;

  // Files whose digests may be computed ahead of the one whose result is next: many for each
  // worker, so that none waits while the taker waits for a long file, and the memory held does
  // not grow with the list.
  std::size_t InFlight() const { return m_items.size(); }
  bool IsEmpty() const { return m_head == m_tail; }
  // Full when InFlight() files are queued, or names of kMostNameBytes in all.
  bool IsFull() const {
    return m_tail - m_head == m_items.size() || m_name_bytes >= kMostNameBytes;
  }
  static constexpr std::size_t kMostNameBytes = 4 * 1024 * 1024;

  // Queues the file named `name` (copied), listed with the digest `listed`, whose digest of
  // `bytes` is computed; not when full. Raises CMemoryException when the name cannot be copied.
  void Add(const char* name, const SumDigest& listed, std::size_t bytes);

  // Waits for the oldest file's result and takes it out of the queue; the item stays valid
  // until the next Add. A file that is not a regular file is read here, on the calling thread:
  // in its turn, after every file listed before it, and never by two threads at once; no file
  // listed after it is read before it is done. Not when empty.
  Item& TakeOldest();

 private:
  // Where an item is. Items are started in list order; a worker reads a file only when every
  // item before it is kRegular or kDone, so nothing is read ahead of a stream.
  enum class State {
    kQueued,   // not started
    kOpening,  // a worker opens it, or waits at the gate with it open
    kRegular,  // opened by a worker as a regular file (or failed to open): its result stands
    kStream,   // left by the workers: the taker reads it in its turn
    kTaker,    // being read by the taker
    kDone,
  };
  // An item's place in the queue, under the lock. Each has its own condition, so that a file
  // opened wakes only the worker whose file may then be read.
  struct Slot {
    State state = State::kQueued;
    bool redo = false;   // opened while a stream before it was unread: opened again
    bool gated = false;  // its worker waits at the gate for the files before it
    std::condition_variable settled;
  };
  class WorkerGate;

  // No item number: no stream in the queue.
  static constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

  Slot& SlotOf(std::size_t number) { return m_slots[number % m_slot_count]; }
  static bool IsStream(State state) { return state == State::kStream || state == State::kTaker; }
  // Whether a worker has opened the item's file (or found it no regular file), or it is done.
  static bool IsOpened(State state) { return state != State::kQueued && state != State::kOpening; }
  // A worker: computes the queued files in their order until the queue is destroyed.
  void Work();
  // Whether item `number` may be read: every item before it opened, and none a stream or the
  // taker's. Under the lock.
  bool ClearBefore(std::size_t number) const {
    const std::size_t stream = m_first_stream.load(std::memory_order_relaxed);
    return m_classified.load(std::memory_order_relaxed) >= number &&
           (stream == kNoItem || stream >= number);
  }
  // Whether a stream before item `number` is still unread. Under the lock.
  bool StreamBefore(std::size_t number) const {
    const std::size_t stream = m_first_stream.load(std::memory_order_relaxed);
    return stream != kNoItem && stream < number;
  }
  // Sets item `number`'s state, keeps the marks of the opened items and of the first stream,
  // and wakes the workers and the taker that it concerns. Under the lock.
  void SetState(std::size_t number, State state);
  // Marks the items started after `number` to be opened again. Under the lock.
  void RedoAfter(std::size_t number);
  // Wakes every worker at the gate: a stream done, descriptors wanted or given back,
  // stopping. Under the lock.
  void WakeGated();
  // Computes `item` (number `number`) on the taker's thread; when descriptors run out, again
  // once the workers have closed every file that they hold.
  void ComputeHere(Item& item, std::size_t number);

  ListedDigestFunction m_compute;
  const DigestAlgorithm& m_algorithm;
  std::vector<Item> m_items;        // item number n is at n % size
  std::unique_ptr<Slot[]> m_slots;  // likewise, under the lock
  std::size_t m_slot_count = 0;
  // Item numbers: the oldest not taken, the next to start computing, the next to add.
  std::size_t m_head = 0;
  std::size_t m_next = 0;
  std::size_t m_tail = 0;
  std::size_t m_name_bytes = 0;  // of the names queued; the adding thread's alone
  std::size_t m_oldest = 0;      // the oldest item not kDone
  // Changed under the lock; read without it too, by a worker that waits a moment at the gate
  // before it sleeps there.
  std::atomic<std::size_t> m_classified{0};          // the first item still kQueued or kOpening
  std::atomic<std::size_t> m_first_stream{kNoItem};  // the first item kStream or kTaker
  std::size_t m_awaited = kNoItem;                   // the item that the taker waits for
  bool m_stopping = false;
  bool m_holding = false;          // the taker wants every descriptor that the workers hold
  unsigned m_open = 0;             // workers between an open and the end of their file
  unsigned m_idle = 0;             // workers waiting for a file
  unsigned m_gated = 0;            // workers waiting at the gate
  unsigned m_opening = 0;          // workers waiting to open while a stream is unread
  bool m_waiting = false;          // the taker waits for the oldest item, or for descriptors
  std::mutex m_lock;               // guards the numbers, the flags and counts above, and m_slots
  std::condition_variable m_work;  // for idle workers: a file added, stopping
  std::condition_variable m_open_gate;  // for workers waiting to open: a stream done, stopping
  std::condition_variable m_taker;      // for the taker: the oldest item done, descriptors closed
  std::vector<std::thread> m_workers;
};
