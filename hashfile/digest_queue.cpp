// The digests of a list's files on worker threads, taken back in list order. The taker is woken
// as soon as the oldest file is done: its result is written at once.
#include "hashfile/digest_queue.h"

#include <new>
#include <system_error>

#include "hashfile/check_input.h"

DigestQueue::DigestQueue(ListedDigestFunction compute, unsigned workers) : m_compute(compute) {
  while (m_started < workers && m_started < m_workers.size()) {
    try {
      m_workers[m_started] = std::thread(&DigestQueue::Work, this);
    } catch (const std::system_error&) {
      break;  // the files are computed by those started, or by the caller
    } catch (const std::bad_alloc&) {
      break;
    }
    ++m_started;
  }
}

DigestQueue::~DigestQueue() {
  // Files being computed are finished; those not started are left.
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  m_queued.notify_all();
  for (unsigned i = 0; i < m_started; ++i) m_workers[i].join();
}

void DigestQueue::Add(const char* name, const Digest& listed) {
  // The slot is the adding thread's alone until m_tail passes it: no worker looks at it.
  Item& item = m_items[m_tail % kInFlight];
  item.name = name;
  item.listed = listed;
  item.error = 0;
  item.done = false;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_tail;
    // The oldest file not started is the taker's own when it comes to it: a worker is woken
    // for a second one, so that a list of one small file costs no thread's wake-up.
    wake = m_idle != 0 && m_tail - m_next >= 2;
  }
  if (wake) m_queued.notify_one();
}

DigestQueue::Item& DigestQueue::TakeOldest() {
  Item& item = m_items[m_head % kInFlight];
  if (m_started == 0) {
    item.error = m_compute(item.name, false, &item.computed);
    item.done = true;
  }
  bool mine = false;
  {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!item.done && m_next == m_head) {
      // No worker has started it: computed here at once rather than after a worker's wake-up,
      // which costs more than a small file (a run of one-line lists is all such waits).
      ++m_next;
      mine = true;
    } else if (!item.done) {
      m_waiting = true;
      m_computed.wait(hold, [&item] { return item.done; });
      m_waiting = false;
    }
    ++m_head;
  }
  if (mine) {
    item.error = m_compute(item.name, false, &item.computed);
    item.done = true;
    return item;
  }
  if (item.error == kNotRegular) item.error = m_compute(item.name, false, &item.computed);
  return item;
}

void DigestQueue::Work() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    if (m_next == m_tail && !m_stopping) {
      ++m_idle;
      m_queued.wait(hold, [this] { return m_stopping || m_next != m_tail; });
      --m_idle;
    }
    if (m_stopping) return;  // nobody waits for the files not started
    const std::size_t number = m_next++;
    Item& item = m_items[number % kInFlight];
    hold.unlock();
    item.error = m_compute(item.name, true, &item.computed);
    hold.lock();
    item.done = true;
    if (m_waiting && number == m_head) m_computed.notify_one();
  }
}
