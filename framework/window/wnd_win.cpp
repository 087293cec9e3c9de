// CWnd's message dispatch and data exchange.
#include "framework/window/wnd.h"

#include "framework/text/exceptions.h"
#include "framework/text/text_ids.h"
#include "framework/window/app.h"
#include "framework/window/data_exchange.h"
#include "framework/window/message_guard.h"

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_hWnd != nullptr) DestroyWindow();
  // A main window whose window was never made (or is already gone without WM_NCDESTROY
  // reaching us) must not stay the application's main window once the object is gone.
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

BOOL CWnd::UpdateData(BOOL save) {
  CDataExchange dx(this, save);
  bool was_exchanging = m_bInDataExchange;
  m_bInDataExchange = true;
  BOOL ok = FALSE;
  try {
    WithMemoryErrorMapped([&] { DoDataExchange(&dx); });
    ok = TRUE;
  } catch (CException* e) {
    // Out of memory is reported system-modal wherever it is found, as by the message guard.
    UINT type = MB_ICONEXCLAMATION;
    if (dynamic_cast<CMemoryException*>(e) != nullptr) type |= MB_SYSTEMMODAL;
    e->ReportError(type, IDS_INTERNAL_ERROR);
    e->Delete();
  }
  m_bInDataExchange = was_exchanging;
  return ok;
}

void CWnd::DoDataExchange(CDataExchange*) {}

bool CWnd::OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // A control's notification (WM_COMMAND with the control's handle) while an exchange is
  // setting that control's text belongs to no handler.
  if (m_bInDataExchange && message == WM_COMMAND && lparam != 0) {
    *result = 0;
    return true;
  }
  const MessageMapEntry* entry = FindMessageEntry(message, wparam);
  if (entry == nullptr) return false;
  *result = entry->thunk(this, wparam, lparam);
  return true;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

void CWnd::OnWindowGone() {
  m_hWnd = nullptr;
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
}
