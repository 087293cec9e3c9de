// The framework's start-up and end (AfxWinMain) with an application object of the test's own,
// running the real main dialog.
#include <gtest/gtest.h>

#include <string>

#include "framework/window/app.h"
#include "shell/hash_dlg.h"
#include "shell/resource.h"
#include "tests/shell/modal_run.h"

namespace {

// Records the framework's calls; its InitInstance runs the main dialog like the program's and
// closes it with Escape from inside the modal loop.
class RecordingApp : public CWinApp {
 public:
  BOOL InitApplication() override {
    m_events += "InitApplication;";
    m_name_at_init = m_pszAppName;
    m_error_mode_at_init = GetErrorMode();
    return CWinApp::InitApplication();
  }
  void InitInstance() override {
    m_events += "InitInstance;";
    CWinApp::InitInstance();
    CHashDlg dlg;
    m_pMainWnd = &dlg;
    m_result = RunModalWith(dlg, [](HWND hwnd) {
      HWND field = GetDlgItem(hwnd, IDC_HASH_EDIT);
      PostMessageA(field, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    m_main_window_after = m_pMainWnd;
  }
  int ExitInstance() override {
    m_events += "ExitInstance;";
    return CWinApp::ExitInstance();
  }

  std::string m_events;
  std::string m_name_at_init;
  UINT m_error_mode_at_init = 0;
  INT_PTR m_result = 0;
  CWnd* m_main_window_after = nullptr;
};

}  // namespace

TEST(AfxWinMain, RunsInitialisationAndTheDialogThenEndsWithoutAMessageLoop) {
  UINT saved_mode = SetErrorMode(SEM_NOGPFAULTERRORBOX);
  int status;
  RecordingApp app;
  ASSERT_EQ(&app, AfxGetApp());
  status = AfxWinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW);
  SetErrorMode(saved_mode);

  EXPECT_EQ("InitApplication;InitInstance;ExitInstance;", app.m_events);
  EXPECT_EQ("shell_window_test", app.m_name_at_init);
  EXPECT_EQ(
      static_cast<UINT>(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
      app.m_error_mode_at_init);
  EXPECT_EQ(IDCANCEL, app.m_result);
  EXPECT_EQ(nullptr, app.m_main_window_after);
  // The exit status is the word parameter of the last message taken: the Escape key press.
  EXPECT_EQ(VK_ESCAPE, status);
}

namespace {

// A template id that the test program's resources do not hold.
constexpr UINT kMissingTemplate = 0x7ABC;

// Its main dialog cannot be made: DoModal fails before any window exists, and InitInstance
// returns with the dialog object gone.
class MissingTemplateApp : public CWinApp {
 public:
  void InitInstance() override {
    CWinApp::InitInstance();
    CDialog dlg(kMissingTemplate);
    m_pMainWnd = &dlg;
    m_result = dlg.DoModal();
    m_main_window_in_init = m_pMainWnd;
  }
  int ExitInstance() override {
    m_main_window_at_exit = m_pMainWnd;
    return CWinApp::ExitInstance();
  }

  INT_PTR m_result = 0;
  CWnd* m_main_window_in_init = nullptr;
  CWnd* m_main_window_at_exit = reinterpret_cast<CWnd*>(1);
};

}  // namespace

TEST(AfxWinMain, AMainDialogThatCannotBeMadeLeavesNoMainWindowBehind) {
  ASSERT_EQ(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(kMissingTemplate), RT_DIALOG));
  MissingTemplateApp app;
  AfxWinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOW);
  EXPECT_EQ(-1, app.m_result);
  // Still set while the object lives; gone with it.
  EXPECT_NE(nullptr, app.m_main_window_in_init);
  EXPECT_EQ(nullptr, app.m_main_window_at_exit);
  EXPECT_EQ(nullptr, app.m_pMainWnd);
}
