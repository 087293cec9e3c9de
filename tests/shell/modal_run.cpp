// The modal run with a callback from inside its loop, and the test program's application object.
#include "tests/shell/modal_run.h"

#include <gtest/gtest.h>

#include "framework/window/app.h"

namespace {

// The test program's application object: it titles and owns the boxes.
CWinApp g_test_app;

CDialog* g_running = nullptr;
std::function<void(HWND)> g_callback;
bool g_called = false;

// A thread timer fires from the dialog's own message loop, once the dialog is shown.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_running == nullptr || g_running->m_hWnd == nullptr) return;
  g_called = true;
  g_callback(g_running->m_hWnd);
}

}  // namespace

INT_PTR RunModalWith(CDialog& dialog, std::function<void(HWND)> while_running) {
  g_running = &dialog;
  g_callback = std::move(while_running);
  g_called = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 0, OnTimer);
  INT_PTR result = dialog.DoModal();
  KillTimer(nullptr, timer);
  g_running = nullptr;
  EXPECT_TRUE(g_called) << "the dialog never ran its loop (DoModal gave " << result << ")";
  // The main window's end posts a quit request that no outer loop collects here.
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return result;
}

const char* TestAppName() {
  g_test_app.InitAppName();
  return g_test_app.m_pszAppName;
}
