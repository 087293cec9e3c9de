// The digests of a list's files on worker threads, taken back in list order. What a worker
// raises is caught there and carried, as a pointer, to the thread that takes the result.
#include "filedigest/digest_queue.h"

#include <algorithm>
#include <new>
#include <system_error>

CException* ComputeCatching(ListedDigestFunction compute, const char* name, Digest* digest) {
  try {
    try {
      *digest = compute(name);
      return nullptr;
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    }
  } catch (CException* error) {
    return error;
  }
}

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
  for (; m_head != m_tail; ++m_head) {
    Item& item = m_items[m_head % kInFlight];
    if (item.error != nullptr) item.error->Delete();
    item.error = nullptr;
  }
}

void DigestQueue::Add(const char* name, const Digest& listed) {
  // The slot is the adding thread's alone until m_tail passes it: no worker looks at it.
  Item& item = m_items[m_tail % kInFlight];
  item.name = name;
  item.listed = listed;
  item.error = nullptr;
  item.done = false;
  bool idle;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_tail;
    idle = m_idle != 0;
  }
  if (idle) m_queued.notify_one();
}

DigestQueue::Item& DigestQueue::TakeOldest() {
  Item& item = m_items[m_head % kInFlight];
  if (m_started == 0) {
    item.error = ComputeCatching(m_compute, item.name, &item.computed);
    item.done = true;
  }
  std::unique_lock<std::mutex> hold(m_lock);
  if (!item.done) {
    // Woken once half the queue is done rather than for each file: each wake costs the
    // system calls of a small file.
    m_wakeAt = std::min(m_head + kInFlight / 2, m_tail);
    m_waiting = true;
    m_computed.wait(hold, [this] { return DoneUpTo(m_wakeAt); });
    m_waiting = false;
  }
  ++m_head;
  return item;
}

bool DigestQueue::DoneUpTo(std::size_t end) const {
  for (std::size_t n = m_head; n != end; ++n) {
    if (!m_items[n % kInFlight].done) return false;
  }
  return true;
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
    Item& item = m_items[m_next % kInFlight];
    ++m_next;
    hold.unlock();
    item.error = ComputeCatching(m_compute, item.name, &item.computed);
    hold.lock();
    item.done = true;
    if (m_waiting && DoneUpTo(m_wakeAt)) m_computed.notify_one();
  }
}
