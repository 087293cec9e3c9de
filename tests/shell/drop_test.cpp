// The drop handler on the real dialog under Wine, fed with drop handles built the way the shell
// builds them: a real file's digest, a missing file's report, an empty drop, memory running out.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/cstring.h"
#include "shell/hash_dlg.h"
#include "shell/resource.h"
#include "tests/shell/box_watcher.h"
#include "tests/shell/modal_run.h"

namespace {

// A drop handle holding `paths` (narrow), in the shell's DROPFILES layout.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) size += p.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  char* list = reinterpret_cast<char*>(header + 1);
  for (const std::string& p : paths) {
    std::memcpy(list, p.c_str(), p.size() + 1);
    list += p.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

std::string FullPath(const char* name) {
  char full[MAX_PATH];
  GetFullPathNameA(name, sizeof full, full, nullptr);
  return full;
}

std::string FieldText(HWND dialog) {
  char text[256] = {};
  GetDlgItemTextA(dialog, IDC_HASH_EDIT, text, sizeof text);
  return text;
}

void WriteFile(const char* name, const std::string& content) {
  FILE* f = std::fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs the main dialog as the main window and calls `body` from its loop.
void WithMainDialog(CHashDlg& dlg, std::function<void(HWND)> body) {
  AfxGetApp()->m_pMainWnd = &dlg;
  RunModalWith(dlg, [&](HWND hwnd) {
    body(hwnd);
    dlg.EndDialog(IDCANCEL);
  });
}

void* FailingAllocator(std::size_t) { return nullptr; }

}  // namespace

TEST(DropHandler, ShowsTheFirstFilesDigestAndIgnoresTheOthers) {
  WriteFile("abc.txt", "abc");
  WriteFile("other.txt", "other");
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    SendMessageA(hwnd, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(MakeDrop({FullPath("abc.txt"), FullPath("other.txt")})),
                 0);
    EXPECT_EQ(FieldText(hwnd), "0x900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(std::string(dlg.m_strHash), "0x900150983CD24FB0D6963F7D28E17F72");
    EXPECT_TRUE(watcher.Stop().empty());
  });
}

TEST(DropHandler, AMissingFileIsReportedAndTheFieldKeepsItsText) {
  std::string missing = FullPath("no such file.txt");
  DeleteFileA(missing.c_str());
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({missing})), 0);
    std::vector<SeenBox> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, missing + " was not found.");
    EXPECT_TRUE(boxes[0].stop_icon);
    EXPECT_EQ(boxes[0].owner, hwnd);
    EXPECT_EQ(FieldText(hwnd), "<Drop File For Hash>");
    EXPECT_FALSE(Exists(missing)) << "the drop created the file";
  });
}

TEST(DropHandler, ADropWithoutAPathChangesNothingAndShowsNothing) {
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({})), 0);
    EXPECT_TRUE(watcher.Stop().empty());
    EXPECT_EQ(FieldText(hwnd), "<Drop File For Hash>");
  });
}

TEST(DropHandler, SeamOutOfMemoryWhileTheTextIsBuiltIsReportedSystemModal) {
  WriteFile("abc.txt", "abc");
  CHashDlg dlg;
  WithMainDialog(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    CStringAllocator previous = SetCStringAllocator(FailingAllocator);
    SendMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({FullPath("abc.txt")})), 0);
    SetCStringAllocator(previous);
    std::vector<SeenBox> boxes = watcher.Stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Out of memory.");
    EXPECT_TRUE(boxes[0].exclamation_icon);
    EXPECT_TRUE(boxes[0].topmost);
    EXPECT_EQ(FieldText(hwnd), "<Drop File For Hash>");
    EXPECT_EQ(std::string(dlg.m_strHash), "<Drop File For Hash>");
  });
}
