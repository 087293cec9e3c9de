// The main dialog run by the framework's real DoModal under Wine: data exchange in both
// directions, the keys that end it, what its loop hands it first, its placement and its label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/window/app.h"
#include "framework/window/dialog.h"
#include "shell/dialog_texts.h"
#include "shell/hash_dlg.h"
#include "shell/resource.h"
#include "tests/shell/box_watcher.h"
#include "tests/shell/modal_run.h"
#include "tests/shell/window_text.h"

namespace {

// Counts WM_SETTEXT reaching a control, by subclassing it.
struct SetTextCounter {
  static inline int s_count = 0;
  static inline WNDPROC s_original = nullptr;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_SETTEXT) ++s_count;
    return CallWindowProcA(s_original, hwnd, msg, wparam, lparam);
  }
  explicit SetTextCounter(HWND control) {
    s_count = 0;
    s_original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
  }
};

// Presses a key on the field, as the keyboard would: through the modal loop's dialog manager.
void PressKey(HWND dialog, UINT key) {
  HWND field = GetDlgItem(dialog, IDC_HASH_EDIT);
  PostMessageA(field, WM_KEYDOWN, key, 1);
  PostMessageA(field, WM_KEYUP, key, 0xC0000001);
}

}  // namespace

TEST(HashDialog, StartsCentredWithThePlaceholderAndTheFocusInTheField) {
  CHashDlg dlg;
  RECT work_area;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work_area, 0));
  INT_PTR result = RunModalWith(dlg, [&](HWND hwnd) {
    // The deliberate golden copy of the start text: a change to it must show here.
    EXPECT_EQ("<Drop File For Hash>", FieldText(hwnd));
    EXPECT_EQ(GetDlgItem(hwnd, IDC_HASH_EDIT), GetFocus());
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(nullptr, GetWindow(hwnd, GW_OWNER));
    RECT window;
    GetWindowRect(hwnd, &window);
    POINT expected =
        CenteredTopLeft(work_area, window.right - window.left, window.bottom - window.top);
    EXPECT_EQ(expected.x, window.left);
    EXPECT_EQ(expected.y, window.top);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST(HashDialog, EnterCopiesTheFieldIntoTheMemberAndEndsWithOk) {
  CHashDlg dlg;
  INT_PTR result = RunModalWith(dlg, [](HWND hwnd) {
    SetDlgItemTextA(hwnd, IDC_HASH_EDIT, "copied back");
    PressKey(hwnd, VK_RETURN);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ("copied back", std::string(dlg.m_strHash));
}

TEST(HashDialog, EscapeAndCloseEndWithCancelWithoutCopying) {
  for (bool use_escape : {true, false}) {
    CHashDlg dlg;
    INT_PTR result = RunModalWith(dlg, [&](HWND hwnd) {
      SetDlgItemTextA(hwnd, IDC_HASH_EDIT, "not copied");
      if (use_escape) {
        PressKey(hwnd, VK_ESCAPE);
      } else {
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
    });
    EXPECT_EQ(IDCANCEL, result) << (use_escape ? "Escape" : "SC_CLOSE");
    EXPECT_EQ(EnglishDialogText(IDS_HASH_PLACEHOLDER), std::string(dlg.m_strHash));
  }
}

TEST(HashDialog, EndingTheMainWindowEmptiesTheMainWindowReference) {
  CHashDlg dlg;
  AfxGetApp()->m_pMainWnd = &dlg;
  RunModalWith(dlg, [](HWND hwnd) {
    EXPECT_EQ(hwnd, AfxGetApp()->m_pMainWnd->m_hWnd);
    PressKey(hwnd, VK_ESCAPE);
  });
  EXPECT_EQ(nullptr, AfxGetApp()->m_pMainWnd);
}

TEST(DataExchange, LoadSetsTheFieldOnlyWhenItsTextDiffers) {
  CHashDlg dlg;
  RunModalWith(dlg, [&](HWND hwnd) {
    SetTextCounter counter(GetDlgItem(hwnd, IDC_HASH_EDIT));
    EXPECT_TRUE(dlg.UpdateData(FALSE));  // the field already shows m_strHash
    EXPECT_EQ(0, SetTextCounter::s_count);
    dlg.m_strHash = "0x900150983CD24FB0D6963F7D28E17F72";
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(1, SetTextCounter::s_count);
    EXPECT_EQ("0x900150983CD24FB0D6963F7D28E17F72", FieldText(hwnd));
    dlg.m_strHash = "0x900150983CD24FB0D6963F7D28E17F7";  // a prefix of the shown text
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(2, SetTextCounter::s_count);
    dlg.EndDialog(IDCANCEL);
  });
}

TEST(DataExchange, SaveCopiesTheWholeText) {
  const std::string texts[] = {"", "x", std::string(3000, 'a') + "end",
                               "\xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC %1 %%"};
  for (const std::string& text : texts) {
    CHashDlg dlg;
    RunModalWith(dlg, [&](HWND hwnd) {
      SetDlgItemTextA(hwnd, IDC_HASH_EDIT, text.c_str());
      EXPECT_TRUE(dlg.UpdateData(TRUE));
      dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(text, std::string(dlg.m_strHash));
  }
}

namespace {

// The main dialog's template bound to a control that it does not have.
class MissingControlDialog : public CDialog {
 public:
  MissingControlDialog() : CDialog(IDD_HASH_DIALOG) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 4242, m_text); }
  CString m_text = "unused";
};

// Counts the control notifications that reach the dialog's message map.
class NotificationCountingDialog : public CHashDlg {
 public:
  // This class's handlers, searched before CHashDlg's (see message_map.h).
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMapEntry kMessageEntries[];
  static const MessageMap kMessageMap;
  LRESULT OnAnyCommand(WPARAM, LPARAM lparam) {
    if (lparam != 0) ++m_notifications;
    return 0;
  }
  int m_notifications = 0;
};

const MessageMapEntry NotificationCountingDialog::kMessageEntries[] = {
    MessageEntry<WM_COMMAND, &NotificationCountingDialog::OnAnyCommand>(),
};
const MessageMap NotificationCountingDialog::kMessageMap = {&CHashDlg::kMessageMap,
                                                            kMessageEntries};

// Takes WM_APP from the modal run before anything else sees it, and lets WM_APP + 1 through to
// its handler.
class PreTranslatingDialog : public CHashDlg {
 public:
  // This class's handlers, searched before CHashDlg's (see message_map.h).
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMapEntry kMessageEntries[];
  static const MessageMap kMessageMap;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_APP) {
      ++m_taken;
      return TRUE;
    }
    return CHashDlg::PreTranslateMessage(msg);
  }
  LRESULT OnApp(WPARAM wparam, LPARAM) {
    m_handled.push_back(static_cast<int>(wparam));
    return 0;
  }
  int m_taken = 0;
  std::vector<int> m_handled;  // the word parameter of each message that reached a handler
};

const MessageMapEntry PreTranslatingDialog::kMessageEntries[] = {
    MessageEntry<WM_APP, &PreTranslatingDialog::OnApp>(),
    MessageEntry<WM_APP + 1, &PreTranslatingDialog::OnApp>(),
};
const MessageMap PreTranslatingDialog::kMessageMap = {&CHashDlg::kMessageMap, kMessageEntries};

}  // namespace

TEST(HashDialog, TheModalRunGivesEachMessageToPreTranslateMessageFirst) {
  PreTranslatingDialog dlg;
  INT_PTR result = RunModalWith(dlg, [](HWND hwnd) {
    PostMessageA(hwnd, WM_APP, 1, 0);
    PostMessageA(hwnd, WM_APP + 1, 2, 0);
    PressKey(hwnd, VK_ESCAPE);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(1, dlg.m_taken);
  EXPECT_EQ(std::vector<int>{2}, dlg.m_handled);
}

TEST(DataExchange, AMissingControlIsReportedAndEndsTheRunWithMinusOne) {
  BoxWatcher watcher(TestAppName());
  MissingControlDialog dlg;
  INT_PTR result = dlg.DoModal();
  std::vector<SeenBox> boxes = watcher.Stop();
  EXPECT_EQ(-1, result);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("An unsupported operation was attempted.", boxes[0].text);
  EXPECT_TRUE(boxes[0].exclamation_icon);
  EXPECT_FALSE(boxes[0].topmost);
  EXPECT_EQ(1, boxes[0].buttons);
}

TEST(DataExchange, ControlNotificationsAreIgnoredWhileAnExchangeRuns) {
  NotificationCountingDialog dlg;
  RunModalWith(dlg, [&](HWND hwnd) {
    dlg.m_notifications = 0;
    dlg.m_strHash = "new text";
    dlg.UpdateData(FALSE);
    EXPECT_EQ("new text", FieldText(hwnd));
    EXPECT_EQ(0, dlg.m_notifications);
    // Outside an exchange the same change does notify the dialog.
    SetDlgItemTextA(hwnd, IDC_HASH_EDIT, "other text");
    EXPECT_GT(dlg.m_notifications, 0);
    dlg.EndDialog(IDCANCEL);
  });
}

TEST(HashDialog, TheLabelFitsItsTextInTheDialogFont) {
  CHashDlg dlg;
  RunModalWith(dlg, [](HWND hwnd) {
    HWND label = GetWindow(hwnd, GW_CHILD);  // first in template order
    const std::string text = WindowText(label);
    ASSERT_EQ("MD5 Hash:", text);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SIZE extent;
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT client;
    GetClientRect(label, &client);
    std::printf("label font face \"%s\": text %ld px wide, label %ld px\n", face, extent.cx,
                client.right);
    EXPECT_LE(extent.cx, client.right) << "face " << face;
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
  });
}

struct CentringCase {
  RECT work_area;
  int width, height;
  POINT expected;
};

TEST(Centring, CentresInTheWorkAreaWithDivisionTowardZeroAndLeftTopWinning) {
  const CentringCase cases[] = {
      {{0, 0, 1280, 1024}, 448, 80, {416, 472}},
      {{0, 0, 1281, 1025}, 449, 81, {416, 472}},     // odd: both halves rounded down
      {{-1001, -601, 0, 0}, 101, 51, {-550, -325}},  // negative: halves rounded toward zero
      {{100, 50, 1380, 1074}, 448, 80, {516, 522}},  // work area off the origin
      {{0, 0, 800, 600}, 1000, 80, {0, 260}},        // wider than the area: left edge wins
      {{0, 30, 1280, 530}, 448, 700, {416, 30}},     // taller than the area: top edge wins
      {{0, 0, 800, 600}, 801, 601, {0, 0}},          // both
  };
  for (const CentringCase& c : cases) {
    POINT corner = CenteredTopLeft(c.work_area, c.width, c.height);
    EXPECT_EQ(c.expected.x, corner.x) << c.work_area.left << "," << c.work_area.right;
    EXPECT_EQ(c.expected.y, corner.y) << c.work_area.top << "," << c.work_area.bottom;
  }
}

TEST(Manifest, MakesUtf8TheNarrowApisCodePage) {
  // This test program carries the same manifest as HashDrop.exe.
  EXPECT_EQ(65001u, GetACP());
}
