// A replaced global operator new that fails on demand, for test programs of their own (link
// failing_new.cpp into the program; it replaces new and delete for the whole program). Every
// form of new fails while it is switched on: the throwing ones raise std::bad_alloc, the
// nothrow ones return null. Other threads (a box watcher, say) allocate as usual.
#pragma once

namespace support {

// Makes every new on this thread fail for the guard's lifetime.
class ScopedFailingNew {
 public:
  ScopedFailingNew();
  ~ScopedFailingNew();
  ScopedFailingNew(const ScopedFailingNew&) = delete;
  ScopedFailingNew& operator=(const ScopedFailingNew&) = delete;

 private:
  bool m_previous;
};

// The number of news that have failed on this thread so far.
int FailedNews();

}  // namespace support
