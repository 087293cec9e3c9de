// The digests of listed files computed on worker threads, a fixed number ahead, and taken back
// in the order in which the files were listed. Each worker is started once for a run, when
// files wait for it.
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

  // Runs `compute` on regular files, by `algorithm`, on up to `workers` threads, each started
  // when files wait with the others busy. With none (or none that could be started), each
  // digest is computed on the calling thread when it is taken.
  DigestQueue(ListedDigestFunction compute, const DigestAlgorithm& algorithm, unsigned workers);
  // Waits for the files in hand and stops the workers.
  ~DigestQueue();
  DigestQueue(const DigestQueue&) = delete;
  DigestQueue& operator=(const DigestQueue&) = delete;

  // Files whose digests may be computed ahead of the one whose result is next: many for each
  // worker, so that none waits while the taker waits for a long file, and the memory held does
  // not grow with the list.
  std::size_t InFlight() const { return m_capacity; }
  bool IsEmpty() const { return m_head == m_tail.load(std::memory_order_relaxed); }
  // Full when InFlight() files are queued, or names of kMostNameBytes in all.
  bool IsFull() const {
    return m_tail.load(std::memory_order_relaxed) - m_head == m_capacity ||
           m_name_bytes >= kMostNameBytes;
  }
  static constexpr std::size_t kMostNameBytes = 4 * 1024 * 1024;

  // Queues the file named `name` (copied), listed with the digest `listed`, whose digest of
  // `bytes` is computed; not when full. Raises CMemoryException when the name or its place
  // cannot be allocated.
  void Add(const char* name, const SumDigest& listed, std::size_t bytes);

  // Waits for the oldest file's result and takes it out of the queue; the item stays valid
  // until the next Add. A file that is not a regular file is read here, on the calling thread:
  // in its turn, after every file listed before it, and never by two threads at once; no result
  // stands of a file listed after it that was read before it was done. Not when empty.
  Item& TakeOldest();
  // As TakeOldest, running `before_waiting` first when the result is not in yet (a run writes
  // the lines it holds then).
  template <class BeforeWaiting>
  Item& TakeOldest(BeforeWaiting before_waiting) {
    if (Item* item = TakeOldestIfDone()) return *item;
    before_waiting();
    return TakeOldest();
  }

 private:
  // The oldest file, taken out of the queue, when a worker has its result already; else null,
  // and nothing is taken. Never waits.
  Item* TakeOldestIfDone();

  // Where an item is. Items are started in list order. A worker reads a regular file without
  // waiting for the files before it; one that turns out to be a stream marks the files started
  // after it to be done again after it, so no result stands that was read ahead of a stream.
  enum class State {
    kQueued,   // not started
    kStarted,  // a worker opens or reads it
    kStream,   // left by the workers: the taker reads it in its turn
    kTaker,    // being read by the taker
    kDone,
  };
  // An item's place in the queue. The state is stored after what it announces (the item added,
  // its result); kStream and kTaker are set under the lock.
  struct Slot {
    std::atomic<State> state{State::kQueued};
    // Opened or read while a stream before it was unread: opened again, or computed again by
    // the taker. Set under the lock; cleared under it, or by the adding thread.
    std::atomic<bool> redo{false};
  };
  class WorkerGate;
  // An item and its slot, side by side.
  struct Cell {
    Item item;
    Slot slot;
  };
  // Cells are allocated a block at a time as the queue first reaches them: a short list costs
  // a few of them, not the whole queue's.
  static constexpr std::size_t kCellsPerBlock = 128;

  // No item number: no stream in the queue, or no item awaited.
  static constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

  Cell& CellOf(std::size_t number) {
    const std::size_t at = number % m_capacity;
    return m_blocks[at / kCellsPerBlock][at % kCellsPerBlock];
  }
  Slot& SlotOf(std::size_t number) { return CellOf(number).slot; }
  Item& ItemOf(std::size_t number) { return CellOf(number).item; }
  // Allocates the block of item `number` if it has none yet. The adding thread's alone; raises
  // CMemoryException.
  void MakeCell(std::size_t number);
  // Starts one more worker, unless the workers wanted are started, or stopping.
  void StartWorker();
  // A worker: computes the queued files in their order until the queue is destroyed.
  void Work();
  // The next item for a worker, once there is one; kNoItem when stopping.
  std::size_t Claim();
  // Claims item `number` for the taker if no worker has; false otherwise.
  bool ClaimForTaker(std::size_t number);
  // Whether a stream before item `number` is still unread.
  bool StreamBefore(std::size_t number) const {
    const std::size_t stream = m_first_stream.load();
    return stream != kNoItem && stream < number;
  }
  // Item `number` left for the taker (a stream), or being read by it: files started after it
  // are done again, and none is opened until it is done. Under the lock.
  void MarkStream(std::size_t number, State state);
  // Item `number` done: its result stored, the taker woken if it waits for it, and when it was
  // the first stream, the workers that wait for it.
  void MarkDone(std::size_t number);
  // Wakes every worker waiting to open: a stream done, descriptors wanted or given back,
  // stopping. Under the lock.
  void WakeOpeners();
  // Computes `item` (number `number`, claimed by the taker) on the taker's thread; when
  // descriptors run out, again once the workers have closed every file that they hold.
  void ComputeHere(Item& item, std::size_t number);

  // The members are grouped by who writes them, each group on a cache line of its own: a line
  // written by one thread and read by the others in every step costs each reader a miss.
  static constexpr std::size_t kLine = 64;

  // Set at the start, read by every thread.
  ListedDigestFunction m_compute;
  const DigestAlgorithm& m_algorithm;
  // Item number n is in cell n % m_capacity; a block is allocated before the tail reaches it.
  std::size_t m_capacity = 0;
  std::unique_ptr<std::unique_ptr<Cell[]>[]> m_blocks;

  // The taker's alone: the oldest item not taken, and the length of the names queued.
  alignas(kLine) std::size_t m_head = 0;
  std::size_t m_name_bytes = 0;
  // The next item to add: the taker's, read by the workers.
  alignas(kLine) std::atomic<std::size_t> m_tail{0};
  // The next item to start computing: claimed by the workers, and by the taker.
  alignas(kLine) std::atomic<std::size_t> m_next{0};
  // Workers between an open and the end of their file: changed by each for each file.
  alignas(kLine) std::atomic<unsigned> m_open{0};

  // Changed now and then, mostly under the lock, read without it.
  alignas(kLine) std::atomic<std::size_t> m_first_stream{kNoItem};  // the first kStream or kTaker
  std::atomic<std::size_t> m_awaited{kNoItem};  // the item that the taker sleeps for
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_holding{false};   // the taker wants every descriptor that the workers hold
  std::atomic<unsigned> m_idle{0};      // workers asleep until a file is added
  unsigned m_opening = 0;               // workers waiting to open while a stream is unread
  std::mutex m_lock;                    // guards the sleeps, the counts above and m_workers
  std::condition_variable m_work;       // for idle workers: a file added, stopping
  std::condition_variable m_open_gate;  // for workers waiting to open: a stream done, stopping
  std::condition_variable m_taker;      // for the taker: the oldest item done, descriptors closed
  std::vector<std::thread> m_workers;   // started, under the lock
  std::atomic<unsigned> m_started{0};   // m_workers' size
  std::atomic<unsigned> m_wanted{0};    // the most workers to start
};
