// The digests of a list's files on worker threads, taken back in list order. A file is added,
// claimed and taken without the lock; the lock is for the sleeps and for streams.
#include "hashfile/digest_queue.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "framework/text/exceptions.h"
#include "hashfile/check_input.h"

namespace {

// Items in flight for each worker: enough that a long file ahead of the others (a 100 MB one
// takes a worker a sixth of a second) leaves the workers the files after it while the taker
// waits for it. Over 300 package lists on 8 workers, 64, 256 and 1,024 an item took 1.5, 1.2
// and 0.96 s; the memory is a few hundred bytes an item, allocated as the list reaches it.
constexpr std::size_t kItemsPerWorker = 1024;
constexpr std::size_t kFewestItems = 16;

// Tries at the lock before a thread sleeps for it: it is held for a few state changes only, and a
// sleep and its wake-up cost more than that wait (and the waker's time too).
constexpr int kLockTries = 200;

// Tries before a worker without work sleeps: about the time the taker takes to add a file, which
// then costs it no wake-up.
constexpr int kSpinTries = 2000;

// The taker's naps while it waits for the oldest file: from the first, each twice as long, up to
// the longest (with the system's timer slack, 50 us more each). Longer naps would leave the
// last files' results waiting at the end of a list.
constexpr std::chrono::microseconds kFirstNap(20);
constexpr std::chrono::microseconds kLongestNap(80);

// A moment's pause in a loop that waits for another thread.
void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Takes the mutex of `hold`, which does not hold it.
void Take(std::unique_lock<std::mutex>* hold) {
  for (int i = 0; i < kLockTries; ++i) {
    if (hold->try_lock()) return;
    Pause();
  }
  hold->lock();
}

// The mutex `lock`, taken as Take takes it.
std::unique_lock<std::mutex> Held(std::mutex* lock) {
  std::unique_lock<std::mutex> hold(*lock, std::defer_lock);
  Take(&hold);
  return hold;
}

}  // namespace

// The gate of one worker's item: see ReadGate.
class DigestQueue::WorkerGate final : public ReadGate {
 public:
  // `shares`: the worker opens files in the taker's descriptor table, and gives them up when
  // the taker runs out.
  WorkerGate(DigestQueue* queue, std::size_t number, bool shares)
      : m_queue(queue), m_number(number), m_shares(shares) {}

  void BeforeOpen() override {
    DigestQueue& q = *m_queue;
    Release();
    Slot& slot = q.SlotOf(m_number);
    // Most often nothing is in the way, and the lock is not taken. The count of open files is
    // raised before the taker's want of them is read again, as the taker reads the count after
    // stating its want: one of the two sees the other.
    if (!Wanted() && !slot.redo.load() && !q.StreamBefore(m_number)) {
      if (!m_shares) return;
      q.m_open.fetch_add(1);
      m_counted = true;
      if (!Wanted()) return;
      Release();
    }
    std::unique_lock<std::mutex> hold = Held(&q.m_lock);
    const auto may_open = [&q, this] {
      return q.m_stopping.load() || (!Wanted() && !q.StreamBefore(m_number));
    };
    if (!may_open()) {
      ++q.m_opening;
      q.m_open_gate.wait(hold, may_open);
      --q.m_opening;
    }
    // Every stream before it is done: what it reads now stands, unless a stream before it is
    // found since, which marks it again.
    slot.redo.store(false);
    if (!m_shares) return;
    q.m_open.fetch_add(1);
    m_counted = true;
  }

  bool MayRead() override {
    DigestQueue& q = *m_queue;
    if (q.m_stopping.load()) return true;
    return !q.SlotOf(m_number).redo.load() && !Wanted();
  }

  // Its file is closed: no longer counted among the descriptors held.
  void Release() {
    if (!m_counted) return;
    m_counted = false;
    DigestQueue& q = *m_queue;
    if (q.m_open.fetch_sub(1) == 1 && q.m_holding.load()) {
      std::unique_lock<std::mutex> hold = Held(&q.m_lock);
      q.m_taker.notify_one();
    }
  }

 private:
  // Whether the taker wants the descriptors that this worker may hold.
  bool Wanted() const { return m_shares && m_queue->m_holding.load(); }

  DigestQueue* m_queue;
  std::size_t m_number;
  bool m_shares;
  bool m_counted = false;
};

DigestQueue::DigestQueue(ListedDigestFunction compute, const DigestAlgorithm& algorithm,
                         unsigned workers)
    : m_compute(compute), m_algorithm(algorithm) {
  m_capacity = std::max(kFewestItems, kItemsPerWorker * workers);
  m_blocks.reset(new std::unique_ptr<Cell[]>[(m_capacity + kCellsPerBlock - 1) / kCellsPerBlock]);
  m_wanted.store(workers);
  m_workers.reserve(workers);
}

void DigestQueue::StartWorker() {
  std::unique_lock<std::mutex> hold = Held(&m_lock);
  if (m_stopping.load() || m_workers.size() >= m_wanted.load()) return;
  try {
    m_workers.emplace_back(&DigestQueue::Work, this);
    m_started.store(static_cast<unsigned>(m_workers.size()));
    return;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // The files are computed by those started, or by the taker.
  m_wanted.store(static_cast<unsigned>(m_workers.size()));
}

void DigestQueue::MakeCell(std::size_t number) {
  const std::size_t block = number % m_capacity / kCellsPerBlock;
  if (m_blocks[block]) return;
  const std::size_t cells = std::min(kCellsPerBlock, m_capacity - block * kCellsPerBlock);
  m_blocks[block].reset(new (std::nothrow) Cell[cells]);
  if (!m_blocks[block]) AfxThrowMemoryException();
}

DigestQueue::~DigestQueue() {
  // Files being computed are finished; those not started are left.
  {
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    m_stopping.store(true);
    WakeOpeners();
  }
  m_work.notify_all();
  // None is started once stopping is stated, and none was being started then.
  for (std::thread& worker : m_workers) worker.join();
}

void DigestQueue::MarkStream(std::size_t number, State state) {
  // The stream is stated before the files started are read: a worker reads the stream's mark
  // after it claims a file, so a file claimed after this reading waits for the stream.
  if (m_first_stream.load() == kNoItem || number < m_first_stream.load()) {
    m_first_stream.store(number);
  }
  const std::size_t started = m_next.load();
  for (std::size_t k = number + 1; k < started; ++k) SlotOf(k).redo.store(true);
  // After the marks: the taker, which sees this state, sees them.
  SlotOf(number).state.store(state);
  if (m_awaited.load() == number) m_taker.notify_one();
}

void DigestQueue::MarkDone(std::size_t number) {
  SlotOf(number).state.store(State::kDone);
  if (m_first_stream.load() != number) return;
  // Streams are found in any order but read in list order: the next one is after it.
  std::size_t next = kNoItem;
  const std::size_t started = m_next.load();
  for (std::size_t k = number + 1; k < started; ++k) {
    const State state = SlotOf(k).state.load();
    if (state == State::kStream || state == State::kTaker) {
      next = k;
      break;
    }
  }
  m_first_stream.store(next);
  WakeOpeners();
}

void DigestQueue::WakeOpeners() {
  if (m_opening != 0) m_open_gate.notify_all();
}

void DigestQueue::Add(const char* name, const SumDigest& listed, std::size_t bytes) {
  // The cell is the adding thread's alone until the tail passes it: no worker looks at it.
  const std::size_t number = m_tail.load(std::memory_order_relaxed);
  MakeCell(number);
  Item& item = ItemOf(number);
  item.name = name;
  m_name_bytes += static_cast<std::size_t>(item.name.GetLength());
  item.listed = listed;
  item.bytes = bytes;
  item.error = 0;
  Slot& slot = SlotOf(number);
  slot.state.store(State::kQueued, std::memory_order_relaxed);
  slot.redo.store(false, std::memory_order_relaxed);
  // Published before the sleeping workers are counted, as a worker counts itself before it
  // reads the tail: one of the two sees the other.
  m_tail.store(number + 1);
  // Most often every worker is started and none sleeps: the workers' own counter is not read.
  if (m_idle.load() == 0 && m_started.load() == m_wanted.load()) return;
  // The oldest file not started is the taker's own when it comes to it: a worker is called for
  // a second one, so that a list of one small file costs no thread. Each file waiting starts
  // one more, up to the number wanted: a long list has them all at work from its first lines.
  if (number + 1 - m_next.load() < 2) return;
  if (m_idle.load() != 0) {
    { std::unique_lock<std::mutex> hold = Held(&m_lock); }
    m_work.notify_one();
  }
  if (m_started.load() < m_wanted.load()) StartWorker();
}

std::size_t DigestQueue::Claim() {
  for (;;) {
    for (int i = 0; i < kSpinTries; ++i) {
      if (m_stopping.load(std::memory_order_relaxed)) return kNoItem;
      std::size_t next = m_next.load();
      const std::size_t tail = m_tail.load();
      if (next < tail) {
        if (m_next.compare_exchange_weak(next, next + 1)) return next;
        continue;
      }
      Pause();
    }
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    const auto has_work = [this] { return m_stopping.load() || m_next.load() < m_tail.load(); };
    m_idle.fetch_add(1);
    m_work.wait(hold, has_work);
    m_idle.fetch_sub(1);
    if (m_stopping.load()) return kNoItem;  // nobody waits for the files not started
  }
}

bool DigestQueue::ClaimForTaker(std::size_t number) {
  std::size_t expected = number;
  return m_next.compare_exchange_strong(expected, number + 1);
}

void DigestQueue::Work() {
  const bool shares = !TakeOwnDescriptorTable();
  for (;;) {
    const std::size_t number = Claim();
    if (number == kNoItem) return;
    Slot& slot = SlotOf(number);
    Item& item = ItemOf(number);
    slot.state.store(State::kStarted, std::memory_order_relaxed);
    WorkerGate gate(this, number, shares);
    const int error = m_compute(item.name, true, m_algorithm, item.bytes, &item.computed, &gate);
    gate.Release();
    if (error == kNotRegular || error == kNoDescriptor) {
      std::unique_lock<std::mutex> hold = Held(&m_lock);
      MarkStream(number, State::kStream);
      continue;
    }
    item.error = error;
    // The result before the state, which the taker reads first; the taker, if it sleeps for
    // this file, stated so before it read the state.
    slot.state.store(State::kDone);
    if (m_awaited.load() == number) {
      std::unique_lock<std::mutex> hold = Held(&m_lock);
      m_taker.notify_one();
    }
  }
}

void DigestQueue::ComputeHere(Item& item, std::size_t number) {
  int error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
  if (IsOutOfDescriptors(error) && m_started.load() != 0) {
    // The workers hold the descriptors that are left: it waits until they have closed them.
    {
      std::unique_lock<std::mutex> hold = Held(&m_lock);
      m_holding.store(true);
      WakeOpeners();
      m_taker.wait(hold, [this] { return m_open.load() == 0; });
    }
    error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    m_holding.store(false);
    WakeOpeners();
  }
  item.error = error;
  std::unique_lock<std::mutex> hold = Held(&m_lock);
  MarkDone(number);
}

DigestQueue::Item* DigestQueue::TakeOldestIfDone() {
  Slot& slot = SlotOf(m_head);
  // Its worker stored the result before the state; a stream before it, found since, marked it
  // before it stated itself a stream, which the taker saw before it came here.
  if (slot.state.load() != State::kDone || slot.redo.load()) return nullptr;
  Item& item = ItemOf(m_head++);
  m_name_bytes -= static_cast<std::size_t>(item.name.GetLength());
  return &item;
}

DigestQueue::Item& DigestQueue::TakeOldest() {
  if (Item* item = TakeOldestIfDone()) return *item;
  const std::size_t number = m_head;
  Slot& slot = SlotOf(number);
  Item& item = ItemOf(number);
  const auto settled = [&slot] {
    const State state = slot.state.load();
    return state == State::kDone || state == State::kStream;
  };
  bool computed = false;
  if (slot.state.load() == State::kQueued && ClaimForTaker(number)) {
    // No worker has started it: computed here at once rather than after a worker's wake-up,
    // which costs more than a small file (a run of one-line lists is all such waits). It may
    // be a stream: the files after it wait for it.
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    MarkStream(number, State::kTaker);
  } else {
    // The workers finish a small file every microsecond or so: the taker naps while they finish
    // a run of them, which it then takes at once. Spinning would take a processor from them,
    // and a wake-up for each file would cost them a system call each. A long file, after a few
    // naps, wakes the taker when it is done.
    for (auto nap = kFirstNap; nap <= kLongestNap && !settled(); nap *= 2) {
      std::this_thread::sleep_for(nap);
    }
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    if (!settled()) {
      m_awaited.store(number);
      m_taker.wait(hold, settled);
      m_awaited.store(kNoItem);
    }
    if (slot.state.load() == State::kStream) {
      slot.state.store(State::kTaker);
    } else {
      // Done; read again here, after the stream before it, if it was read while that stream
      // was unread.
      computed = !slot.redo.load();
    }
  }
  if (!computed) ComputeHere(item, number);
  ++m_head;
  m_name_bytes -= static_cast<std::size_t>(item.name.GetLength());
  return item;
}
