// The message guard and its report, on a real dialog under Wine: what each kind of message
// gives back, and the box that is shown (read back from the screen and dismissed).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "framework/files/path_limits.h"
#include "framework/text/exceptions.h"
#include "framework/window/app.h"
#include "framework/window/message_guard.h"
#include "framework/window/wnd.h"
#include "shell/dialog_texts.h"
#include "shell/hash_dlg.h"
#include "shell/resource.h"
#include "tests/shell/box_watcher.h"
#include "tests/shell/modal_run.h"

namespace {

// An error without a text of its own: the report falls back to a framework text.
class TextlessException : public CException {};

// The main dialog, with one armed message whose handling raises `m_raise`.
class RaisingDialog : public CHashDlg {
 public:
  bool OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override {
    if (message == m_armed && m_raise) {
      m_armed = 0;
      m_raise();
    }
    return CHashDlg::OnWndMsg(message, wparam, lparam, result);
  }
  UINT m_armed = 0;
  std::function<void()> m_raise;
};

struct GuardCase {
  const char* name;
  UINT message;
  WPARAM wparam;
  std::function<void()> raise;
  LRESULT expected_result;
  const char* expected_text;  // null: no box
  bool stop_icon;             // else the exclamation icon, system-modal
};

constexpr UINT kSomeCommand = 0x4321;

}  // namespace

TEST(MessageGuard, GivesEachKindOfMessageItsResultAndReport) {
  // 300 two-byte characters: the report has room for 496 bytes of the name beside " was not
  // found.", so it shows the name's first and last 123 characters around "...".
  std::string long_name, kept;
  for (int i = 0; i < 300; ++i) long_name += "\xC3\xA9";
  for (int i = 0; i < 123; ++i) kept += "\xC3\xA9";
  const std::string long_text = kept + "..." + kept + " was not found.";
  const GuardCase cases[] = {
      {"WM_CREATE", WM_CREATE, 0, [] { throw new TextlessException; }, -1, nullptr, false},
      {"WM_COMMAND textless", WM_COMMAND, kSomeCommand, [] { throw new TextlessException; }, TRUE,
       "Command failed.", true},
      {"WM_COMMAND not supported", WM_COMMAND, kSomeCommand,
       [] { AfxThrowNotSupportedException(); }, TRUE, "An unsupported operation was attempted.",
       true},
      {"WM_DROPFILES file error", WM_DROPFILES, 0,
       [] { throw new CFileException(FileErrorCause::AccessDenied, 5, "C:\\data\\%1 50%.txt"); }, 0,
       "Access to C:\\data\\%1 50%.txt was denied.", true},
      {"WM_DROPFILES unnamed", WM_DROPFILES, 0,
       [] { throw new CFileException(FileErrorCause::NotFound, 2, ""); }, 0,
       "an unnamed file was not found.", true},
      {"WM_DROPFILES report over 511 bytes", WM_DROPFILES, 0,
       [&] { throw new CFileException(FileErrorCause::NotFound, 2, long_name.c_str()); }, 0,
       long_text.c_str(), true},
      {"WM_APP textless", WM_APP, 0, [] { throw new TextlessException; }, 0,
       "Internal application error.", true},
      {"WM_APP out of memory", WM_APP, 0, [] { AfxThrowMemoryException(); }, 0, "Out of memory.",
       false},
      {"WM_APP std::bad_alloc", WM_APP, 0, [] { throw std::bad_alloc(); }, 0, "Out of memory.",
       false},
      {"WM_APP foreign exception", WM_APP, 0, [] { throw 42; }, 0, "Internal application error.",
       true},
  };
  const std::string title = TestAppName();
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    RaisingDialog dlg;
    AfxGetApp()->m_pMainWnd = &dlg;
    RunModalWith(dlg, [&](HWND hwnd) {
      BoxWatcher watcher(title);
      LRESULT result = 0;
      dlg.m_armed = c.message;
      dlg.m_raise = c.raise;
      // WM_CREATE never reaches a dialog's procedure after creation: the guard is called the
      // way the window procedure calls it. The others arrive as real messages.
      if (c.message == WM_CREATE) {
        EXPECT_TRUE(DispatchGuarded(&dlg, hwnd, WM_CREATE, 0, 0, &result));
      } else {
        result = SendMessageA(hwnd, c.message, c.wparam, 0);
      }
      std::vector<SeenBox> boxes = watcher.Stop();
      EXPECT_EQ(c.expected_result, result);
      if (c.expected_text == nullptr) {
        EXPECT_TRUE(boxes.empty());
      } else if (boxes.size() == 1) {
        EXPECT_EQ(c.expected_text, boxes[0].text);
        EXPECT_EQ(title, boxes[0].title);
        EXPECT_EQ(hwnd, boxes[0].owner);
        EXPECT_EQ(c.stop_icon, boxes[0].stop_icon);
        EXPECT_EQ(!c.stop_icon, boxes[0].exclamation_icon);
        EXPECT_EQ(!c.stop_icon, boxes[0].topmost);
        EXPECT_EQ(1, boxes[0].buttons);
      } else {
        ADD_FAILURE() << boxes.size() << " boxes";
      }
      // The dialog runs on after every report.
      EXPECT_TRUE(IsWindow(hwnd));
      EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), std::string(dlg.m_strHash));
      dlg.EndDialog(IDCANCEL);
    });
  }
}

TEST(MessageGuard, PaintingThatFailsLeavesTheWindowValidAndShowsNothing) {
  RaisingDialog dlg;
  RunModalWith(dlg, [&](HWND hwnd) {
    BoxWatcher watcher(TestAppName());
    UpdateWindow(hwnd);
    dlg.m_armed = WM_PAINT;
    dlg.m_raise = [] { throw new TextlessException; };
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
    UpdateWindow(hwnd);  // sends WM_PAINT now
    EXPECT_EQ(0u, dlg.m_armed) << "WM_PAINT did not reach the handler";
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    EXPECT_TRUE(watcher.Stop().empty());
    dlg.EndDialog(IDCANCEL);
  });
}

TEST(ApplicationName, IsTheModuleFileNameWithoutFolderAndExtension) {
  // A folder of 150 Cyrillic letters: 300 bytes of UTF-8, and the name after it still whole.
  std::string deep = "C:\\";
  for (int i = 0; i < 150; ++i) deep += "\xD0\x96";
  deep += "\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0.exe";
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {deep.c_str(), "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0"},
      {"C:\\Program Files\\HashDrop\\HashDrop.exe", "HashDrop"},
      {"Z:\\tmp\\renamed copy.EXE", "renamed copy"},
      {"C:\\dir.with.dots\\noextension", "noextension"},
      {"C:\\dir\\archive.tar.exe", "archive.tar"},
      {"Z:/unix/style/Tool.exe", "Tool"},
  };
  for (const auto& c : cases) {
    char name[kMaxPathBytes];
    AppNameFromModulePath(c.path, name, sizeof name);
    EXPECT_STREQ(c.name, name) << c.path;
  }
  char cut[5];
  AppNameFromModulePath("C:\\LongerName.exe", cut, sizeof cut);
  EXPECT_STREQ("Long", cut);

  // In code page 932 the second byte of "\x30BD" (83 5C) and "\x8868" (95 5C) is a "\": no
  // separator, and a cut keeps whole characters.
  const struct {
    const char* path;
    int size;
    const char* name;
  } shift_jis[] = {
      {"C:\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C.exe", kMaxPathBytes, "\x95\x5C"},
      {"C:\\\x95\x5C\x95\x5C.exe", 4, "\x95\x5C"},
      {"C:\\\x95\x5C\x95\x5C.exe", 5, "\x95\x5C\x95\x5C"},
  };
  for (const auto& c : shift_jis) {
    char name[kMaxPathBytes];
    AppNameFromModulePath(c.path, name, c.size, 932);
    EXPECT_STREQ(c.name, name) << c.size << " bytes";
  }

  char module[kMaxPathBytes];
  GetModuleFileNameA(nullptr, module, sizeof module);
  char expected[kMaxPathBytes];
  AppNameFromModulePath(module, expected, sizeof expected);
  EXPECT_STREQ(expected, TestAppName());
  EXPECT_STREQ("shell_window_test", TestAppName());
}

TEST(ApplicationName, ABufferWithoutRoomIsLeftUntouched) {
  for (int size : {0, -1, -100}) {
    char name[4] = {'k', 'e', 'p', 't'};
    AppNameFromModulePath("C:\\dir\\HashDrop.exe", name, size);
    EXPECT_EQ("kept", std::string(name, sizeof name)) << "size " << size;
  }
  char one[1] = {'x'};
  AppNameFromModulePath("C:\\dir\\HashDrop.exe", one, sizeof one);
  EXPECT_EQ('\0', one[0]);
}
