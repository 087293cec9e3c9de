// DigestQueue: results taken in the order the files were added, whichever finishes first; the
// errors of real files each in its own file's place, with workers and without; and a file that
// is not a regular file computed by the taker alone, after every file before it was taken; and
// a file read ahead of a stream found late read again after it.
#include "hashfile/digest_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filedigest/file_digest.h"
#include "hashfile/check_input.h"
#include "hashfile/listed_digest.h"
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
SumDigest NameDigest(const char* name) {
  SumDigest digest;
  digest.size = 16;
  const std::string text(name);
  digest.bytes[0] = static_cast<unsigned char>(text.size());
  for (std::size_t i = 0; i < text.size() && i + 1 < digest.size; ++i) {
    digest.bytes[i + 1] = static_cast<unsigned char>(text[i]);
  }
  return digest;
}

// The field's digest of a file, as the queue's.
SumDigest FieldDigest(const char* path) {
  const Digest field = ComputeFileDigest(path);
  SumDigest digest;
  digest.size = field.size();
  std::copy(field.begin(), field.end(), digest.bytes.begin());
  return digest;
}

int SlowFirst(const char* name, bool /*only_regular*/, const DigestAlgorithm& /*algorithm*/,
              std::size_t /*bytes*/, SumDigest* digest, ReadGate* /*gate*/) {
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
  *digest = NameDigest(name);
  return 0;
}

TEST(DigestQueueTest, ResultsComeInListOrderWhenEarlyFilesFinishLast) {
  {
    DigestQueue queue(SlowFirst, Md5Algorithm(), 2);
    g_finishing.fast_total = static_cast<int>(queue.InFlight()) - 1;
    std::vector<std::string> names = {"slow"};
    for (int i = 1; i <= g_finishing.fast_total; ++i) names.push_back("fast" + std::to_string(i));
    for (const std::string& name : names) queue.Add(name.c_str(), NameDigest(name.c_str()), 16);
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
      EXPECT_EQ(name, std::string(item.name));
      EXPECT_EQ(0, item.error);
      EXPECT_EQ(NameDigest(name.c_str()), item.computed);
      EXPECT_EQ(item.listed, item.computed);
    }
    EXPECT_TRUE(queue.IsEmpty());
    // The slow file really finished last: the later ones were computed beside it.
    ASSERT_EQ(names.size(), g_finishing.order.size());
  }
  EXPECT_EQ("slow", g_finishing.order.back());
}

// Runs a long list of real files, missing ones among them, through a queue of `workers`.
void CheckErrorsInPlace(unsigned workers) {
  scratch::Folder folder;
  DigestQueue queue(ListedFileDigest, Md5Algorithm(), workers);
  std::vector<std::string> paths;
  for (int i = 0; i < 3 * static_cast<int>(queue.InFlight()); ++i) {
    const std::string path = folder.Path("f" + std::to_string(i));
    if (i % 7 != 3) scratch::WriteBytes(path, scratch::PatternBytes(static_cast<std::size_t>(i)));
    paths.push_back(path);
  }
  scratch::MakeFolder(folder.Path("f5-folder"));
  paths[5] = folder.Path("f5-folder");
  std::size_t added = 0;
  for (std::size_t taken = 0; taken < paths.size(); ++taken) {
    while (added < paths.size() && !queue.IsFull()) {
      queue.Add(paths[added].c_str(), SumDigest{}, 16);
      ++added;
    }
    DigestQueue::Item& item = queue.TakeOldest();
    const std::string& path = paths[taken];
    ASSERT_EQ(path, std::string(item.name));
    if (taken == 5) {
      EXPECT_EQ(EISDIR, item.error) << ErrorText(item.error);
    } else if (taken % 7 == 3) {
      EXPECT_EQ(ENOENT, item.error) << ErrorText(item.error);
      EXPECT_TRUE(IsMissingError(item.error));
    } else {
      EXPECT_EQ(0, item.error) << path << ": " << ErrorText(item.error);
      EXPECT_EQ(FieldDigest(path.c_str()), item.computed) << path;
    }
  }
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(DigestQueueTest, ErrorsOnWorkersAreTakenInTheirFilesPlace) { CheckErrorsInPlace(2); }

TEST(DigestQueueTest, WithoutWorkersEachFileIsComputedWhenTaken) { CheckErrorsInPlace(0); }

// The "stream" files: not regular, so a worker leaves them; each records on which thread and
// after how many taken results it was read.
struct StreamRead {
  std::thread::id thread;
  int taken_before;
};
std::mutex g_streamLock;
std::vector<StreamRead> g_streamReads;
int g_taken = 0;

int StreamsApart(const char* name, bool only_regular, const DigestAlgorithm& /*algorithm*/,
                 std::size_t /*bytes*/, SumDigest* digest, ReadGate* /*gate*/) {
  if (std::string(name).rfind("stream", 0) == 0) {
    if (only_regular) return kNotRegular;
    std::lock_guard<std::mutex> hold(g_streamLock);
    g_streamReads.push_back({std::this_thread::get_id(), g_taken});
  }
  *digest = NameDigest(name);
  return 0;
}

TEST(DigestQueueTest, AStreamIsReadByTheTakerInItsTurnOnly) {
  // A stream listed twice among regular files: read twice, each time after every file before
  // it was taken, on the taking thread (never by a worker, never twice at once).
  const std::vector<std::string> names = {"a", "stream", "b", "c", "stream", "d"};
  DigestQueue queue(StreamsApart, Md5Algorithm(), 2);
  for (const std::string& name : names) queue.Add(name.c_str(), NameDigest(name.c_str()), 16);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the workers pass them by
  for (const std::string& name : names) {
    DigestQueue::Item& item = queue.TakeOldest();
    EXPECT_EQ(name, std::string(item.name));
    EXPECT_EQ(0, item.error);
    EXPECT_EQ(NameDigest(name.c_str()), item.computed);
    std::lock_guard<std::mutex> hold(g_streamLock);
    ++g_taken;
  }
  std::lock_guard<std::mutex> hold(g_streamLock);
  ASSERT_EQ(2u, g_streamReads.size());
  EXPECT_EQ(std::this_thread::get_id(), g_streamReads[0].thread);
  EXPECT_EQ(std::this_thread::get_id(), g_streamReads[1].thread);
  EXPECT_EQ(1, g_streamReads[0].taken_before);
  EXPECT_EQ(4, g_streamReads[1].taken_before);
}

}  // namespace

// The file after a stream, read by a second worker before the first found the stream: that
// read is not taken; the file is read again after the stream. A seam holds the first worker
// back, which a real list does only now and then.
std::mutex g_lateLock;
std::condition_variable g_lateChanged;
bool g_afterReadByWorker = false;
bool g_streamRead = false;
int g_afterReads = 0;

int StreamFoundLate(const char* name, bool only_regular, const DigestAlgorithm& /*algorithm*/,
                    std::size_t /*bytes*/, SumDigest* digest, ReadGate* /*gate*/) {
  std::unique_lock<std::mutex> hold(g_lateLock);
  const std::string file(name);
  if (file == "stream") {
    if (only_regular) {
      g_lateChanged.wait_for(hold, std::chrono::seconds(10), [] { return g_afterReadByWorker; });
      return kNotRegular;
    }
    g_streamRead = true;
  } else if (file == "after") {
    ++g_afterReads;
    // What the stream's writer leaves in it: the whole file only once the stream is read.
    *digest = NameDigest(g_streamRead ? "after" : "aft");
    if (only_regular) g_afterReadByWorker = true;
    g_lateChanged.notify_all();
    return 0;
  }
  *digest = NameDigest(name);
  return 0;
}

TEST(DigestQueueTest, SeamAFileReadBeforeAStreamAheadOfItWasFoundIsReadAgainAfterIt) {
  const std::vector<std::string> names = {"stream", "after", "last"};
  DigestQueue queue(StreamFoundLate, Md5Algorithm(), 2);
  for (const std::string& name : names) queue.Add(name.c_str(), NameDigest(name.c_str()), 16);
  {
    // The workers have them both before the taker comes to the stream.
    std::unique_lock<std::mutex> hold(g_lateLock);
    g_lateChanged.wait_for(hold, std::chrono::seconds(10), [] { return g_afterReadByWorker; });
  }
  for (const std::string& name : names) {
    DigestQueue::Item& item = queue.TakeOldest();
    EXPECT_EQ(name, std::string(item.name));
    EXPECT_EQ(0, item.error);
    EXPECT_EQ(NameDigest(name.c_str()), item.computed) << name;
  }
  std::lock_guard<std::mutex> hold(g_lateLock);
  EXPECT_TRUE(g_afterReadByWorker) << "expected the file after the stream read ahead of it";
  EXPECT_EQ(2, g_afterReads);
}
