// DigestQueue: results taken in the order the files were added, whichever finishes first; the
// errors raised on a worker carried to the taker, each in its own file's place; the memory
// exception for std::bad_alloc; and the same results with no worker at all.
#include "filedigest/digest_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "framework/exceptions.h"
#include "tests/support/scratch.h"

namespace {

// The files of the ordering test: "slow" is computed only once every other file has been (or
// after a time limit that only a queue computing in list order would reach), and a moment
// later, so that the taker finds the later files done and the first not yet.
struct Finishing {
  std::mutex lock;
  std::condition_variable changed;
  int fast_done = 0;
  int fast_total = 0;
  std::vector<std::string> order;  // the names in the order their digests were finished
};
Finishing g_finishing;

// A digest that names its file: its first byte is the name's length, then the name's bytes.
Digest NameDigest(const char* name) {
  Digest digest{};
  const std::string text(name);
  digest[0] = static_cast<unsigned char>(text.size());
  for (std::size_t i = 0; i < text.size() && i + 1 < digest.size(); ++i) {
    digest[i + 1] = static_cast<unsigned char>(text[i]);
  }
  return digest;
}

Digest SlowFirst(const char* name) {
  std::unique_lock<std::mutex> hold(g_finishing.lock);
  if (std::string(name) == "slow") {
    g_finishing.changed.wait_for(hold, std::chrono::seconds(10),
                                 [] { return g_finishing.fast_done == g_finishing.fast_total; });
    hold.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    hold.lock();
  } else {
    ++g_finishing.fast_done;
    g_finishing.changed.notify_all();
  }
  g_finishing.order.push_back(name);
  return NameDigest(name);
}

TEST(DigestQueueTest, ResultsComeInListOrderWhenEarlyFilesFinishLast) {
  g_finishing.fast_total = static_cast<int>(DigestQueue::kInFlight) - 1;
  std::vector<std::string> names = {"slow"};
  for (int i = 1; i <= g_finishing.fast_total; ++i) names.push_back("fast" + std::to_string(i));
  {
    DigestQueue queue(SlowFirst, 2);
    for (const std::string& name : names) queue.Add(name.c_str(), NameDigest(name.c_str()));
    EXPECT_TRUE(queue.IsFull());
    {
      // Every later file is done before the first is taken, the slow one after them.
      std::unique_lock<std::mutex> hold(g_finishing.lock);
      g_finishing.changed.wait_for(hold, std::chrono::seconds(10),
                                   [] { return g_finishing.fast_done == g_finishing.fast_total; });
    }
    for (const std::string& name : names) {
      ASSERT_FALSE(queue.IsEmpty());
      DigestQueue::Item& item = queue.TakeOldest();
      EXPECT_EQ(std::string(item.name), name);
      EXPECT_EQ(item.error, nullptr);
      EXPECT_EQ(item.computed, NameDigest(name.c_str()));
      EXPECT_EQ(item.listed, item.computed);
    }
    EXPECT_TRUE(queue.IsEmpty());
  }
  // The slow file really finished last: the later ones were computed beside it.
  ASSERT_EQ(g_finishing.order.size(), names.size());
  EXPECT_EQ(g_finishing.order.back(), "slow");
}

Digest RaiseForBadAlloc(const char* name) {
  if (std::string(name) == "no memory") throw std::bad_alloc();
  return ComputeFileDigest(name);
}

// Runs a long list of real files, missing ones among them, through a queue of `workers`.
void CheckErrorsInPlace(unsigned workers) {
  scratch::Folder folder;
  std::vector<std::string> paths;
  for (int i = 0; i < 3 * static_cast<int>(DigestQueue::kInFlight); ++i) {
    const std::string path = folder.Path("f" + std::to_string(i));
    if (i % 7 != 3) scratch::WriteBytes(path, scratch::PatternBytes(static_cast<std::size_t>(i)));
    paths.push_back(i == 20 ? "no memory" : path);
  }
  DigestQueue queue(RaiseForBadAlloc, workers);
  std::size_t added = 0;
  for (std::size_t taken = 0; taken < paths.size(); ++taken) {
    while (added < paths.size() && !queue.IsFull()) {
      queue.Add(paths[added].c_str(), Digest{});
      ++added;
    }
    DigestQueue::Item& item = queue.TakeOldest();
    const std::string& path = paths[taken];
    ASSERT_EQ(std::string(item.name), path);
    if (path == "no memory") {
      EXPECT_NE(dynamic_cast<CMemoryException*>(item.error), nullptr);
    } else if (taken % 7 == 3) {
      auto* file_error = dynamic_cast<CFileException*>(item.error);
      ASSERT_NE(file_error, nullptr) << path;
      EXPECT_EQ(file_error->m_cause, FileErrorCause::NotFound);
      EXPECT_EQ(std::string(file_error->m_strFileName),
                folder.FullPath("f" + std::to_string(taken)));
    } else {
      EXPECT_EQ(item.error, nullptr) << path;
      EXPECT_EQ(item.computed, ComputeFileDigest(path.c_str())) << path;
    }
    if (item.error != nullptr) item.error->Delete();
  }
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(DigestQueueTest, ErrorsOnWorkersAreTakenInTheirFilesPlace) { CheckErrorsInPlace(2); }

TEST(DigestQueueTest, WithoutWorkersEachFileIsComputedWhenTaken) { CheckErrorsInPlace(0); }

TEST(DigestQueueTest, ErrorsNotTakenAreDeletedWithTheQueue) {
  // Leak-checked under the sanitizers: the queue owns what nobody took.
  DigestQueue queue(ComputeFileDigest, 2);
  for (const char* name : {"missing 1", "missing 2", "missing 3"}) queue.Add(name, Digest{});
  DigestQueue::Item& first = queue.TakeOldest();
  ASSERT_NE(first.error, nullptr);
  first.error->Delete();
}

}  // namespace
