// The drop handler on the real dialog under Wine, fed with drop handles built the way the shell
// builds them: a real file's digest, a missing file's and a folder's report, an empty drop, memory
// running out.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/text/cstring.h"
#include "framework/window/app.h"
#include "shell/dialog_texts.h"
#include "shell/hash_dlg.h"
#include "shell/resource.h"
#include "tests/shell/box_watcher.h"
#include "tests/shell/modal_run.h"
#include "tests/shell/window_text.h"
#include "tests/support/scratch.h"
#include "tests/support/seams.h"

namespace {

// A drop handle holding `paths` (narrow), in the shell's DROPFILES layout.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  // Each path takes its length plus its terminator, and the 1 at the end is the empty string that
  // closes the list. One path of 10 characters makes a 20-byte DROPFILES, 11 bytes of path and 1
  // more: 32 bytes.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) size += p.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  // GHND zeroes the block, and two things rest on that: fWide stays FALSE, so the list is read as
  // narrow text, and the last byte already is the list's terminator, which the loop below never
  // writes.
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  char* list = reinterpret_cast<char*>(header + 1);
  for (const std::string& p : paths) {
    std::memcpy(list, p.c_str(), p.size() + 1);
    list += p.size() + 1;
  }
  GlobalUnlock(memory);
  // The handle is not freed here or by the tests: by the rules of WM_DROPFILES its receiver
  // releases it with DragFinish, so a handle is good for one send.
  return static_cast<HDROP>(memory);
}

// Runs the main dialog as the main window and calls `body` from its loop.
void WithMainDialog(CHashDlg& dlg, std::function<void(HWND)> body) {
  AfxGetApp()->m_pMainWnd = &dlg;
  RunModalWith(dlg, [&](HWND hwnd) {
    body(hwnd);
    // A failed ASSERT in `body` returns from `body` alone, so this line still ends the modal loop
    // and the test cannot hang there.
    dlg.EndDialog(IDCANCEL);
  });
}

}  // namespace

TEST(DropHandler, ShowsTheFirstFilesDigestAndIgnoresTheOthers) {
  scratch::Folder folder;
  scratch::WriteBytes(folder.Path("abc.txt"), "abc");
  scratch::WriteBytes(folder.Path("other.txt"), "other");
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    // Started before the send: SendMessageA returns only when the handler is done, and a message
    // box would hold it until someone dismisses the box.
    BoxWatcher watcher(TestAppName());
    HDROP drop = MakeDrop({folder.FullPath("abc.txt"), folder.FullPath("other.txt")});
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    // The MD5 of "abc", in upper case behind "0x". A digest of the second path would differ.
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", FieldText(hwnd));
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", std::string(dlg.m_strHash));
    EXPECT_TRUE(watcher.Stop().empty());
  });
}

TEST(DropHandler, AMissingFileIsReportedAndTheFieldKeepsItsText) {
  scratch::Folder folder;
  const std::string missing = folder.FullPath("no such file.txt");
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({missing})), 0);
    std::vector<SeenBox> boxes = watcher.Stop();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(missing + " was not found.", boxes[0].text);
    EXPECT_TRUE(boxes[0].stop_icon);
    EXPECT_EQ(hwnd, boxes[0].owner);
    EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), FieldText(hwnd));
    // Opening the path must not bring the file into being, as a creating open mode would.
    EXPECT_FALSE(scratch::Exists(missing)) << "the drop created the file";
  });
}

TEST(DropHandler, AFolderDroppedOnTheWindowIsReportedAccessDeniedAndTheFieldKeepsItsDigest) {
  scratch::Folder folder;
  scratch::WriteBytes(folder.Path("abc.txt"), "abc");
  scratch::MakeFolder(folder.Path("a folder"));
  const std::string dropped = folder.FullPath("a folder");
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    // A first, successful drop gives the field a digest, so that the check at the end can tell a
    // kept text from one reset to the placeholder.
    SendMessageA(hwnd, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({folder.FullPath("abc.txt")})), 0);
    BoxWatcher watcher(TestAppName());
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({dropped})), 0);
    std::vector<SeenBox> boxes = watcher.Stop();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Access to " + dropped + " was denied.", boxes[0].text);
    EXPECT_TRUE(boxes[0].stop_icon);
    EXPECT_EQ(hwnd, boxes[0].owner);
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", FieldText(hwnd));
  });
}

TEST(DropHandler, ADropWithoutAPathChangesNothingAndShowsNothing) {
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    // With no paths the block is a DROPFILES and a single zero byte: a well-formed list that ends
    // at once.
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({})), 0);
    EXPECT_TRUE(watcher.Stop().empty());
    EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), FieldText(hwnd));
  });
}

// A drop handle of exactly `bytes`, as a program that writes its own DROPFILES might make it.
HDROP MakeRawDrop(const std::string& bytes) {
  // The size is that of `bytes` and nothing is added, so a terminator is there only if the caller
  // put it in.
  HGLOBAL memory = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST(DropHandler, ADropWhoseListFailsItsChecksChangesNothingAndShowsNothing) {
  scratch::Folder folder;
  const std::string named = folder.FullPath("abc.txt");
  scratch::WriteBytes(folder.Path("abc.txt"), "abc");
  DROPFILES header = {};
  header.pFiles = sizeof header;
  const std::string head(reinterpret_cast<const char*>(&header), sizeof header);
  DROPFILES far_header = header;
  // An offset of about 2 GB, while the block has far less than that.
  far_header.pFiles = 0x7FFFFF00;
  const std::string far_head(reinterpret_cast<const char*>(&far_header), sizeof far_header);
  // The terminators are added as the character '\0', which appends a real zero byte; the literal
  // "\0" would append nothing. The 12 bytes of the last case hold pFiles and the drop point but
  // end before fNC and fWide.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      // An existing file's name without its terminator: a reader past the block would hash it.
      {"a list without its terminator", head + named},
      {"a path without the list's terminator", head + named + '\0'},
      {"an offset past the block", far_head + named + '\0' + '\0'},
      {"a block shorter than a DROPFILES", head.substr(0, 12)},
  };
  // One dialog serves all the cases: a refused drop leaves the placeholder, so each case starts
  // from the same field.
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      BoxWatcher watcher(TestAppName());
      SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeRawDrop(c.bytes)), 0);
      EXPECT_TRUE(watcher.Stop().empty());
      EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), FieldText(hwnd));
    }
    // The same path, terminated, is hashed: the list was refused for its form alone.
    SendMessageA(hwnd, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeRawDrop(head + named + '\0' + '\0')), 0);
    // This also shows that the file was there and readable throughout, so a missing file cannot
    // explain the refusals above.
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", FieldText(hwnd));
  });
}

TEST(DropHandler, SeamOutOfMemoryWhileTheTextIsBuiltIsReportedSystemModal) {
  scratch::Folder folder;
  scratch::WriteBytes(folder.Path("abc.txt"), "abc");
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    HDROP drop = MakeDrop({folder.FullPath("abc.txt")});
    {
      // Every CString allocation fails inside this block. The drop and the watcher are made before
      // it, and the checks come after it, so the shortage meets the handler and its report, which
      // must manage without new CString memory.
      support::ScopedCStringAllocator no_memory([](std::size_t) -> void* { return nullptr; });
      SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    }
    std::vector<SeenBox> boxes = watcher.Stop();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Out of memory.", boxes[0].text);
    EXPECT_TRUE(boxes[0].exclamation_icon);
    // A system-modal box is a topmost window, which is how the watcher can tell it from an
    // ordinary one.
    EXPECT_TRUE(boxes[0].topmost);
    EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), FieldText(hwnd));
    // The member is checked beside the control, since a text built halfway could have changed one
    // and not the other.
    EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), std::string(dlg.m_strHash));
  });
}
