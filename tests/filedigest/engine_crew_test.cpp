// Several engines fed at once by the crew: every engine gets every run, whole and in order, on
// however many threads; an engine that fails fails the feed after every thread is done.
#include "filedigest/engine_crew.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/text/exceptions.h"
#include "tests/support/raised.h"

namespace {

// An engine that keeps what it is fed, and fails on demand: no platform engine fails on
// demand.
class RecordingEngine final : public DigestEngine {
 public:
  explicit RecordingEngine(bool fails = false) : m_fails(fails) {}
  void Add(const unsigned char* data, std::size_t count) override {
    m_fed.append(reinterpret_cast<const char*>(data), count);
    if (m_fails) AfxThrowNotSupportedException();
  }
  void Finish(unsigned char*) override {}
  const std::string& Fed() const { return m_fed; }

 private:
  bool m_fails;
  std::string m_fed;
};

TEST(EngineCrew, EveryEngineGetsEveryRunInOrder) {
  for (std::size_t count : {1u, 2u, 3u, 7u, 40u}) {
    SCOPED_TRACE(count);
    std::vector<std::unique_ptr<DigestEngine>> engines;
    for (std::size_t i = 0; i < count; ++i) engines.push_back(std::make_unique<RecordingEngine>());
    std::string expected;
    {
      EngineCrew crew(engines);
      for (int run = 0; run < 200; ++run) {
        const std::string bytes = std::to_string(run) + ",";
        crew.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        expected += bytes;
      }
    }
    for (const auto& engine : engines) {
      EXPECT_EQ(expected, static_cast<RecordingEngine&>(*engine).Fed());
    }
  }
}

TEST(EngineCrew, SeamAnEngineThatFailsFailsTheFeedOnceAllAreDone) {
  for (std::size_t failing : {0u, 1u, 4u}) {
    SCOPED_TRACE(failing);
    std::vector<std::unique_ptr<DigestEngine>> engines;
    for (std::size_t i = 0; i < 5; ++i) {
      engines.push_back(std::make_unique<RecordingEngine>(i == failing));
    }
    EngineCrew crew(engines);
    const unsigned char bytes[] = {'a', 'b'};
    CException* raised = support::CatchException([&] { crew.Feed(bytes, 2); });
    ASSERT_NE(nullptr, raised);
    EXPECT_NE(nullptr, dynamic_cast<CNotSupportedException*>(raised));
    raised->Delete();
    for (const auto& engine : engines) {
      EXPECT_EQ("ab", static_cast<RecordingEngine&>(*engine).Fed()) << "every engine fed";
    }
  }
}

}  // namespace
