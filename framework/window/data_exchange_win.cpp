// DDX_Text over the Win32 window text calls.
#include "framework/window/data_exchange.h"

#include "framework/text/exceptions.h"
#include "framework/window/wnd.h"

// Copies a control's text to a member or back, as the exchange's direction says; a missing control
// raises before either is touched, which ends the whole exchange.
HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (control == nullptr) AfxThrowNotSupportedException();
  return control;
}

namespace {

// The control's whole text.
CString GetControlText(HWND control) {
  CString text;
  int length = GetWindowTextLengthA(control);
  char* buffer = text.GetBuffer(length);
  // The length may be an overestimate, so the count really copied sets the string's length; the +
  // 1 is for the terminating null.
  text.ReleaseBuffer(GetWindowTextA(control, buffer, length + 1));
  return text;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = GetControlText(control);
  } else if (!(GetControlText(control) == value)) {
    // An edit control notifies its parent during this call; CWnd::OnWndMsg drops that while
    // UpdateData runs.
    SetWindowTextA(control, value.GetString());
  }
}
