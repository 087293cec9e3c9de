// CWnd: a window driven through message maps, with dialog data exchange. The message guard that
// runs its handling of each message is in message_guard.h.
#pragma once

#include <windows.h>

#include "framework/window/message_map.h"

class CDataExchange;

class CWnd : public CMessageTarget {
 public:
  CWnd();
  // Destroys the window, if any, and empties the application's main-window reference when it
  // names this object.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Moves data between the controls and the members: `save` TRUE copies the controls into the
  // members, FALSE the members into the controls. A failure is reported in a box with the
  // exclamation icon (system-modal for out of memory); returns FALSE then.
  BOOL UpdateData(BOOL save = TRUE);

  // The exchanges of this window (DDX_ calls); the base has none.
  virtual void DoDataExchange(CDataExchange* dx);

  // Handles `message` through the message maps; true, with *result set, when a handler ran.
  virtual bool OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

  // Destroys the window, if any.
  BOOL DestroyWindow();

  // Called once the window is gone (WM_NCDESTROY): detaches it and, for the main window,
  // empties the application's main-window reference and posts a quit request.
  virtual void OnWindowGone();

  HWND m_hWnd = nullptr;

 private:
  bool m_bInDataExchange = false;  // control notifications are dropped meanwhile
};
