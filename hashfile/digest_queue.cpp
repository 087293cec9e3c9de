// The digests of a list's files on worker threads, taken back in list order. The taker is woken
// as soon as the oldest file is done: its result is written at once.
#include "hashfile/digest_queue.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "hashfile/check_input.h"

namespace {

// Items in flight for each worker: enough that a long file ahead of the others (a 100 MB one
// takes a worker a sixth of a second) leaves the workers the files after it while the taker
// waits for it. Over 300 package lists on 8 workers, 64, 256 and 1,024 an item took 1.5, 1.2
// and 0.96 s; the memory is a few hundred bytes an item.
constexpr std::size_t kItemsPerWorker = 1024;
constexpr std::size_t kFewestItems = 16;

// Tries at the lock before a thread sleeps for it: it is held for a few state changes only, and a
// sleep and its wake-up cost more than that wait (and the waker's time too).
constexpr int kLockTries = 200;

// Tries at the gate before a worker sleeps there: about the time of another worker's open.
constexpr int kGateTries = 2000;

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
  WorkerGate(DigestQueue* queue, std::size_t number) : m_queue(queue), m_number(number) {}

  // The worker found, as it took the item, that it may open the file: the first BeforeOpen
  // need not take the lock again. Under the lock.
  void Cleared() {
    ++m_queue->m_open;
    m_counted = true;
    m_cleared = true;
  }

  void BeforeOpen() override {
    if (m_cleared) {
      m_cleared = false;
      return;
    }
    DigestQueue& q = *m_queue;
    std::unique_lock<std::mutex> hold = Held(&q.m_lock);
    Release();
    const auto may_open = [&q, this] {
      return q.m_stopping || (!q.m_holding && !q.StreamBefore(m_number));
    };
    if (!may_open()) {
      ++q.m_opening;
      q.m_open_gate.wait(hold, may_open);
      --q.m_opening;
    }
    q.SlotOf(m_number).redo = false;
    ++q.m_open;
    m_counted = true;
  }

  bool MayRead() override {
    DigestQueue& q = *m_queue;
    std::unique_lock<std::mutex> hold = Held(&q.m_lock);
    Slot& slot = q.SlotOf(m_number);
    q.SetState(m_number, State::kRegular);
    const auto settled = [&q, &slot, this] {
      return q.m_stopping || q.m_holding || slot.redo || q.ClearBefore(m_number);
    };
    if (!settled()) {
      // The files before it are being opened: a moment's wait outside the lock is most often
      // enough, and costs less than a sleep and a wake-up.
      hold.unlock();
      for (int i = 0; i < kGateTries && !q.ClearBefore(m_number); ++i) Pause();
      Take(&hold);
    }
    if (!settled()) {
      slot.gated = true;
      ++q.m_gated;
      slot.settled.wait(hold, settled);
      --q.m_gated;
      slot.gated = false;
    }
    if (q.m_stopping) return true;
    if (slot.redo || q.m_holding) {
      q.SetState(m_number, State::kOpening);
      return false;
    }
    return true;
  }

  // Its file is closed: no longer counted among the descriptors held. Under the lock.
  void Release() {
    m_cleared = false;
    if (!m_counted) return;
    m_counted = false;
    if (--m_queue->m_open == 0 && m_queue->m_waiting) m_queue->m_taker.notify_one();
  }

 private:
  DigestQueue* m_queue;
  std::size_t m_number;
  bool m_counted = false;
  bool m_cleared = false;
};

DigestQueue::DigestQueue(ListedDigestFunction compute, const DigestAlgorithm& algorithm,
                         unsigned workers)
    : m_compute(compute), m_algorithm(algorithm) {
  const std::size_t items = std::max(kFewestItems, kItemsPerWorker * workers);
  m_items.resize(items);
  m_slots.reset(new Slot[items]);
  m_slot_count = items;
  m_workers.reserve(workers);
  while (m_workers.size() < workers) {
    try {
      m_workers.emplace_back(&DigestQueue::Work, this);
    } catch (const std::system_error&) {
      break;  // the files are computed by those started, or by the caller
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

DigestQueue::~DigestQueue() {
  // Files being computed are finished; those not started are left.
  {
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    m_stopping = true;
    WakeGated();
  }
  m_work.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void DigestQueue::SetState(std::size_t number, State state) {
  Slot& slot = SlotOf(number);
  const State before = slot.state;
  slot.state = state;
  const std::size_t stream = m_first_stream.load(std::memory_order_relaxed);
  if (IsStream(state)) {
    if (stream == kNoItem || number < stream) m_first_stream.store(number);
  } else if (IsStream(before) && number == stream) {
    // Streams are found in any order but read in list order: the next one is after it.
    std::size_t next = kNoItem;
    for (std::size_t k = number + 1; k < m_next; ++k) {
      if (IsStream(SlotOf(k).state)) {
        next = k;
        break;
      }
    }
    m_first_stream.store(next);
    WakeGated();
  }
  const std::size_t from = m_classified.load(std::memory_order_relaxed);
  if (!IsOpened(state)) {
    if (number < from) m_classified.store(number);
  } else if (number == from) {
    // The files whose every predecessor is now opened: their workers, if they wait, read.
    std::size_t classified = from;
    while (classified < m_next && IsOpened(SlotOf(classified).state)) ++classified;
    m_classified.store(classified);
    if (m_gated != 0) {
      for (std::size_t k = from + 1; k <= classified && k < m_next; ++k) {
        Slot& later = SlotOf(k);
        if (later.gated && ClearBefore(k)) later.settled.notify_one();
      }
    }
  }
  if (state == State::kDone) {
    while (m_oldest < m_tail && SlotOf(m_oldest).state == State::kDone) ++m_oldest;
  }
  if ((state == State::kDone || state == State::kStream) && m_waiting && number == m_awaited) {
    m_taker.notify_one();
  }
}

void DigestQueue::WakeGated() {
  if (m_gated != 0) {
    for (std::size_t k = m_oldest; k < m_next; ++k) {
      Slot& slot = SlotOf(k);
      if (slot.gated) slot.settled.notify_one();
    }
  }
  if (m_opening != 0) m_open_gate.notify_all();
}

void DigestQueue::RedoAfter(std::size_t number) {
  for (std::size_t k = number + 1; k < m_next; ++k) {
    Slot& slot = SlotOf(k);
    if (slot.state == State::kOpening || slot.state == State::kRegular) {
      slot.redo = true;
      if (slot.gated) slot.settled.notify_one();
    }
  }
}

void DigestQueue::Add(const char* name, const SumDigest& listed, std::size_t bytes) {
  // The slot is the adding thread's alone until m_tail passes it: no worker looks at it.
  Item& item = m_items[m_tail % m_items.size()];
  item.name = name;
  m_name_bytes += static_cast<std::size_t>(item.name.GetLength());
  item.listed = listed;
  item.bytes = bytes;
  item.error = 0;
  bool wake;
  {
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    Slot& slot = SlotOf(m_tail);
    slot.state = State::kQueued;
    slot.redo = false;
    slot.gated = false;
    ++m_tail;
    // The oldest file not started is the taker's own when it comes to it: a worker is woken
    // for a second one, so that a list of one small file costs no thread's wake-up.
    wake = m_idle != 0 && m_tail - m_next >= 2;
  }
  if (wake) m_work.notify_one();
}

void DigestQueue::ComputeHere(Item& item, std::size_t number) {
  int error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
  if (IsOutOfDescriptors(error) && !m_workers.empty()) {
    // The workers hold the descriptors that are left: it waits until they have closed them.
    {
      std::unique_lock<std::mutex> hold = Held(&m_lock);
      m_holding = true;
      WakeGated();
      m_waiting = true;
      m_taker.wait(hold, [this] { return m_open == 0; });
      m_waiting = false;
    }
    error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    m_holding = false;
    WakeGated();
    m_work.notify_all();
  }
  item.error = error;
  std::unique_lock<std::mutex> hold = Held(&m_lock);
  SetState(number, State::kDone);
}

DigestQueue::Item& DigestQueue::TakeOldest() {
  const std::size_t number = m_head;
  Item& item = m_items[number % m_items.size()];
  m_name_bytes -= static_cast<std::size_t>(item.name.GetLength());
  if (m_workers.empty()) {
    item.error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
    ++m_head;
    return item;
  }
  {
    std::unique_lock<std::mutex> hold = Held(&m_lock);
    Slot& slot = SlotOf(number);
    if (slot.state == State::kQueued) {
      // No worker has started it: computed here at once rather than after a worker's wake-up,
      // which costs more than a small file (a run of one-line lists is all such waits).
      ++m_next;
    } else {
      m_waiting = true;
      m_awaited = number;
      m_taker.wait(hold,
                   [&slot] { return slot.state == State::kDone || slot.state == State::kStream; });
      m_waiting = false;
      m_awaited = kNoItem;
    }
    ++m_head;
    if (slot.state == State::kDone) return item;
    SetState(number, State::kTaker);
  }
  ComputeHere(item, number);
  return item;
}

void DigestQueue::Work() {
  std::unique_lock<std::mutex> hold = Held(&m_lock);
  for (;;) {
    const auto has_work = [this] { return m_stopping || (m_next != m_tail && !m_holding); };
    if (!has_work()) {
      ++m_idle;
      m_work.wait(hold, has_work);
      --m_idle;
    }
    if (m_stopping) return;  // nobody waits for the files not started
    const std::size_t number = m_next++;
    SetState(number, State::kOpening);
    Item& item = m_items[number % m_items.size()];
    WorkerGate gate(this, number);
    if (!m_holding && !StreamBefore(number)) gate.Cleared();
    hold.unlock();
    const int error = m_compute(item.name, true, m_algorithm, item.bytes, &item.computed, &gate);
    if (error != kNotRegular && error != kNoDescriptor) item.error = error;
    Take(&hold);
    gate.Release();
    if (error == kNotRegular || error == kNoDescriptor) {
      SetState(number, State::kStream);
      RedoAfter(number);
    } else {
      SetState(number, State::kDone);
    }
  }
}
