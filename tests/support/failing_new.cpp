// The replaced global operator new and delete, over malloc and free, with a per-thread switch.
// The environment variable HASHDROP_FAIL_NEW, when set at start, switches it on for every thread
// of the run: for a whole program, such as hashfile, run from a script.
#include "tests/support/failing_new.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_failing = false;
thread_local int t_failed = 0;
const bool g_failing_everywhere = std::getenv("HASHDROP_FAIL_NEW") != nullptr;

void* Allocate(std::size_t size) noexcept {
  if (t_failing || g_failing_everywhere) {
    ++t_failed;
    return nullptr;
  }
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

namespace support {

ScopedFailingNew::ScopedFailingNew() : m_previous(t_failing) { t_failing = true; }

ScopedFailingNew::~ScopedFailingNew() { t_failing = m_previous; }

int FailedNews() { return t_failed; }

}  // namespace support

void* operator new(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
