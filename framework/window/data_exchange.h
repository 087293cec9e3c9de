// Dialog data exchange: moving text between a window's controls and its members.
#pragma once

#include <windows.h>

#include "framework/text/cstring.h"

class CWnd;

// One exchange run by CWnd::UpdateData: the window and the direction.
class CDataExchange {
 public:
  CDataExchange(CWnd* wnd, BOOL save) : m_pDlgWnd(wnd), m_bSaveAndValidate(save) {}

  // The window of child control `id`; raises CNotSupportedException when there is none.
  HWND PrepareCtrl(int id);

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
};

// Exchanges the whole text of control `id` with `value`. Loading leaves the control alone when
// it already shows exactly `value` (no flicker, no change notification).
void DDX_Text(CDataExchange* dx, int id, CString& value);
