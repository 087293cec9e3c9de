// Memory running out on the drop's path, in the real dialog under Wine: the error for a file that
// cannot be read has no memory to be made in, and the box says "Out of memory." (system-modal,
// exclamation icon) rather than "Internal application error.". Memory cannot run out on demand:
// a replaced operator new (tests/support/failing_new.cpp, in this program only) fails instead,
// on the dialog's thread only, so that the box watcher's thread works on.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/window/app.h"
#include "shell/dialog_texts.h"
#include "shell/hash_dlg.h"
#include "shell/resource.h"
#include "tests/shell/box_watcher.h"
#include "tests/shell/modal_run.h"
#include "tests/shell/window_text.h"
#include "tests/support/failing_new.h"
#include "tests/support/scratch.h"
#include "tests/support/seams.h"

namespace {

// A drop handle holding one narrow path, in the shell's DROPFILES layout.
HDROP MakeDrop(const std::string& path) {
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + path.size() + 2);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  std::memcpy(header + 1, path.c_str(), path.size() + 1);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST(DropWithoutMemory, SeamAFileErrorWithoutMemoryIsReportedAsOutOfMemory) {
  scratch::Folder folder;
  const std::string missing = folder.FullPath("missing.txt");
  const std::string title = TestAppName();
  CHashDlg dlg;
  AfxGetApp()->m_pMainWnd = &dlg;
  int failed = 0;
  std::vector<SeenBox> boxes;
  RunModalWith(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(title);
    HDROP drop = MakeDrop(missing);
    const int before = support::FailedNews();
    {
      support::ScopedFailingNew no_memory;
      SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    }
    failed = support::FailedNews() - before;
    boxes = watcher.Stop();
    EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), FieldText(hwnd));
    EXPECT_TRUE(IsWindow(hwnd));
    dlg.EndDialog(IDCANCEL);
  });
  EXPECT_LT(0, failed) << "the drop made its error without new";
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Out of memory.", boxes[0].text);
  EXPECT_EQ(title, boxes[0].title);
  EXPECT_TRUE(boxes[0].exclamation_icon);
  EXPECT_FALSE(boxes[0].stop_icon);
  EXPECT_TRUE(boxes[0].topmost);

  // With memory, the same drop is reported as the missing file it is.
  CHashDlg again;
  AfxGetApp()->m_pMainWnd = &again;
  RunModalWith(again, [&](HWND hwnd) {
    BoxWatcher watcher(title);
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(missing)), 0);
    boxes = watcher.Stop();
    again.EndDialog(IDCANCEL);
  });
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(missing + " was not found.", boxes[0].text);
}

}  // namespace

namespace {

// What an exchange in a running dialog did while memory ran out.
struct ExchangeOutcome {
  BOOL exchanged = TRUE;
  bool escaped = false;  // an exception left UpdateData
  int failed_news = 0;
  std::string field;  // the field's text afterwards
  std::vector<SeenBox> boxes;
};

// Runs `dlg` and calls `exchange` (an UpdateData without memory) from its modal loop.
ExchangeOutcome ExchangeWithoutMemory(CHashDlg& dlg, const std::function<BOOL()>& exchange) {
  ExchangeOutcome outcome;
  AfxGetApp()->m_pMainWnd = &dlg;
  RunModalWith(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    dlg.m_strHash = "a text for the field";
    const int before = support::FailedNews();
    try {
      outcome.exchanged = exchange();
    } catch (...) {
      outcome.escaped = true;
    }
    outcome.failed_news = support::FailedNews() - before;
    outcome.boxes = watcher.Stop();
    outcome.field = FieldText(hwnd);
    dlg.EndDialog(IDCANCEL);
  });
  return outcome;
}

// An exchange that passes the field's text through a std::string (a plain new for any text
// longer than 15 bytes), as an exchange of another type might.
class AllocatingExchangeDialog : public CHashDlg {
 public:
  void DoDataExchange(CDataExchange* dx) override {
    const std::string text(m_strHash.GetString());
    m_strHash = text.c_str();
    CHashDlg::DoDataExchange(dx);
  }
};

}  // namespace

TEST(ExchangeWithoutMemory, SeamOutOfMemoryInAnExchangeIsReportedSystemModal) {
  CHashDlg dlg;
  const ExchangeOutcome outcome = ExchangeWithoutMemory(dlg, [&] {
    // The exchange reads the field's text into a new string first: it finds no room.
    support::ScopedCStringAllocator no_memory([](std::size_t) -> void* { return nullptr; });
    return dlg.UpdateData(FALSE);
  });
  EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), outcome.field);
  EXPECT_FALSE(outcome.exchanged);
  ASSERT_EQ(1u, outcome.boxes.size());
  EXPECT_EQ("Out of memory.", outcome.boxes[0].text);
  EXPECT_TRUE(outcome.boxes[0].exclamation_icon);
  EXPECT_TRUE(outcome.boxes[0].topmost);
}

TEST(ExchangeWithoutMemory, SeamAFailedPlainNewInAnExchangeIsTheOneMemoryError) {
  AllocatingExchangeDialog dlg;
  const ExchangeOutcome outcome = ExchangeWithoutMemory(dlg, [&] {
    support::ScopedFailingNew no_memory;
    return dlg.UpdateData(FALSE);
  });
  EXPECT_LT(0, outcome.failed_news) << "the exchange made no plain new";
  EXPECT_FALSE(outcome.escaped) << "expected the exchange to report the error, got it thrown";
  EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), outcome.field);
  EXPECT_FALSE(outcome.exchanged);
  ASSERT_EQ(1u, outcome.boxes.size());
  EXPECT_EQ("Out of memory.", outcome.boxes[0].text);
  EXPECT_EQ(TestAppName(), outcome.boxes[0].title);
  EXPECT_TRUE(outcome.boxes[0].exclamation_icon);
  EXPECT_FALSE(outcome.boxes[0].stop_icon);
  EXPECT_TRUE(outcome.boxes[0].topmost);
}
