// The digests of a list's files on worker threads, taken back in list order. The taker is woken
// as soon as the oldest file is done: its result is written at once.
#include "hashfile/digest_queue.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "hashfile/check_input.h"

namespace {

// Items in flight for each worker: one being read, one opened, one queued.
constexpr std::size_t kItemsPerWorker = 4;
constexpr std::size_t kFewestItems = 16;

}  // namespace

// The gate of one worker's item: see ReadGate.
class DigestQueue::WorkerGate final : public ReadGate {
 public:
  WorkerGate(DigestQueue* queue, std::size_t number) : m_queue(queue), m_number(number) {}

  void BeforeOpen() override {
    DigestQueue& q = *m_queue;
    std::unique_lock<std::mutex> hold(q.m_lock);
    Release();
    Slot& slot = q.m_slots[m_number % q.m_slots.size()];
    const auto may_open = [&q, this] {
      return q.m_stopping || (!q.m_holding && !q.StreamBefore(m_number));
    };
    if (!may_open()) {
      ++q.m_gated;
      q.m_work.wait(hold, may_open);
      --q.m_gated;
    }
    slot.redo = false;
    ++q.m_open;
    m_counted = true;
  }

  bool MayRead() override {
    DigestQueue& q = *m_queue;
    std::unique_lock<std::mutex> hold(q.m_lock);
    Slot& slot = q.m_slots[m_number % q.m_slots.size()];
    slot.state = State::kRegular;
    if (q.m_gated != 0) q.m_work.notify_all();
    const auto settled = [&q, &slot, this] {
      return q.m_stopping || q.m_holding || slot.redo || q.ClearBefore(m_number);
    };
    if (!settled()) {
      ++q.m_gated;
      q.m_work.wait(hold, settled);
      --q.m_gated;
    }
    if (q.m_stopping) return true;
    if (slot.redo || q.m_holding) {
      slot.state = State::kOpening;
      return false;
    }
    return true;
  }

  // Its file is closed: no longer counted among the descriptors held. Under the lock.
  void Release() {
    if (!m_counted) return;
    m_counted = false;
    if (--m_queue->m_open == 0 && m_queue->m_waiting) m_queue->m_taker.notify_one();
  }

 private:
  DigestQueue* m_queue;
  std::size_t m_number;
  bool m_counted = false;
};

DigestQueue::DigestQueue(ListedDigestFunction compute, const DigestAlgorithm& algorithm,
                         unsigned workers)
    : m_compute(compute), m_algorithm(algorithm) {
  const std::size_t items = std::max(kFewestItems, kItemsPerWorker * workers);
  m_items.resize(items);
  m_slots.resize(items);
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
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  m_work.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

bool DigestQueue::ClearBefore(std::size_t number) const {
  for (std::size_t k = m_oldest; k < number; ++k) {
    const State state = m_slots[k % m_slots.size()].state;
    if (state != State::kRegular && state != State::kDone) return false;
  }
  return true;
}

bool DigestQueue::StreamBefore(std::size_t number) const {
  for (std::size_t k = m_oldest; k < number; ++k) {
    const State state = m_slots[k % m_slots.size()].state;
    if (state == State::kStream || state == State::kTaker) return true;
  }
  return false;
}

void DigestQueue::RedoAfter(std::size_t number) {
  for (std::size_t k = number + 1; k < m_next; ++k) {
    Slot& slot = m_slots[k % m_slots.size()];
    if (slot.state == State::kOpening || slot.state == State::kRegular) slot.redo = true;
  }
}

void DigestQueue::Finished(std::size_t number) {
  m_slots[number % m_slots.size()].state = State::kDone;
  while (m_oldest < m_tail && m_slots[m_oldest % m_slots.size()].state == State::kDone) {
    ++m_oldest;
  }
}

void DigestQueue::Add(const char* name, const SumDigest& listed, std::size_t bytes) {
  // The slot is the adding thread's alone until m_tail passes it: no worker looks at it.
  Item& item = m_items[m_tail % m_items.size()];
  item.name = name;
  item.listed = listed;
  item.bytes = bytes;
  item.error = 0;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_slots[m_tail % m_slots.size()] = Slot{};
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
      std::unique_lock<std::mutex> hold(m_lock);
      m_holding = true;
      m_work.notify_all();
      m_waiting = true;
      m_taker.wait(hold, [this] { return m_open == 0; });
      m_waiting = false;
    }
    error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
    std::lock_guard<std::mutex> hold(m_lock);
    m_holding = false;
  }
  item.error = error;
  std::lock_guard<std::mutex> hold(m_lock);
  Finished(number);
  m_work.notify_all();
}

DigestQueue::Item& DigestQueue::TakeOldest() {
  const std::size_t number = m_head;
  Item& item = m_items[number % m_items.size()];
  if (m_workers.empty()) {
    item.error = m_compute(item.name, false, m_algorithm, item.bytes, &item.computed, nullptr);
    ++m_head;
    return item;
  }
  {
    std::unique_lock<std::mutex> hold(m_lock);
    Slot& slot = m_slots[number % m_slots.size()];
    if (slot.state == State::kQueued) {
      // No worker has started it: computed here at once rather than after a worker's wake-up,
      // which costs more than a small file (a run of one-line lists is all such waits).
      ++m_next;
    } else {
      m_waiting = true;
      m_taker.wait(hold,
                   [&slot] { return slot.state == State::kDone || slot.state == State::kStream; });
      m_waiting = false;
    }
    ++m_head;
    if (slot.state == State::kDone) return item;
    slot.state = State::kTaker;
  }
  ComputeHere(item, number);
  return item;
}

void DigestQueue::Work() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    const auto has_work = [this] { return m_stopping || (m_next != m_tail && !m_holding); };
    if (!has_work()) {
      ++m_idle;
      m_work.wait(hold, has_work);
      --m_idle;
    }
    if (m_stopping) return;  // nobody waits for the files not started
    const std::size_t number = m_next++;
    m_slots[number % m_slots.size()].state = State::kOpening;
    Item& item = m_items[number % m_items.size()];
    hold.unlock();
    WorkerGate gate(this, number);
    const int error = m_compute(item.name, true, m_algorithm, item.bytes, &item.computed, &gate);
    if (error != kNotRegular && error != kNoDescriptor) item.error = error;
    hold.lock();
    gate.Release();
    if (error == kNotRegular || error == kNoDescriptor) {
      m_slots[number % m_slots.size()].state = State::kStream;
      RedoAfter(number);
    } else {
      Finished(number);
    }
    if (m_gated != 0) m_work.notify_all();
    if (m_waiting) m_taker.notify_one();
  }
}
