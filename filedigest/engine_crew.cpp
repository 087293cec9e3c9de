#include "filedigest/engine_crew.h"

#include <algorithm>

#include "framework/text/exceptions.h"

EngineCrew::EngineCrew(const std::vector<std::unique_ptr<DigestEngine>>& engines)
    : m_engines(engines) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::min(engines.size(), processors);
  // Shares are fixed before any thread runs: a thread that cannot be started leaves the crew
  // smaller, never a share unfed.
  std::size_t threads = 0;
  try {
    m_threads.reserve(wanted > 0 ? wanted - 1 : 0);
    for (; threads + 1 < wanted; ++threads) m_threads.emplace_back();
  } catch (...) {
  }
  m_shares = threads + 1;
  std::size_t started = 0;
  try {
    for (; started < threads; ++started) {
      m_threads[started] = std::thread(&EngineCrew::Work, this, started + 1);
    }
  } catch (...) {
  }
  if (started < threads) {
    // Fewer threads than shares: stop those that run, and feed everything on the caller's.
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stopping = true;
    }
    m_started.notify_all();
    for (std::size_t i = 0; i < started; ++i) m_threads[i].join();
    m_threads.clear();
    m_shares = 1;
    m_stopping = false;
  }
}

EngineCrew::~EngineCrew() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
  }
  m_started.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

bool EngineCrew::FeedShare(std::size_t share) {
  bool fed = true;
  for (std::size_t i = share; i < m_engines.size(); i += m_shares) {
    // The caller raises the failure once every thread is done with the run.
    try {
      m_engines[i]->Add(m_bytes, m_count);
    } catch (CException* error) {
      error->Delete();
      fed = false;
    } catch (...) {
      fed = false;
    }
  }
  return fed;
}

void EngineCrew::Work(std::size_t share) {
  unsigned long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_started.wait(lock, [&] { return m_stopping || m_run != seen; });
      if (m_stopping) return;
      seen = m_run;
    }
    const bool fed = FeedShare(share);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!fed) m_failed = true;
    if (--m_busy == 0) m_finished.notify_one();
  }
}

void EngineCrew::Feed(const unsigned char* bytes, std::size_t count) {
  if (m_threads.empty()) {
    // One share, the caller's: no thread to start or wait for.
    m_bytes = bytes;
    m_count = count;
    if (!FeedShare(0)) AfxThrowNotSupportedException();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bytes = bytes;
    m_count = count;
    m_busy = m_threads.size();
    ++m_run;
  }
  m_started.notify_all();
  const bool fed = FeedShare(0);
  std::unique_lock<std::mutex> lock(m_lock);
  m_finished.wait(lock, [&] { return m_busy == 0; });
  if (!fed || m_failed) AfxThrowNotSupportedException();
}
