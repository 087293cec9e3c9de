// CWnd: a window driven through message maps, with dialog data exchange, and the message
// guard that keeps every C++ exception inside the framework's own frames.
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

  MESSAGE_MAP_DECLARE()

 private:
  bool m_bInDataExchange = false;  // control notifications are dropped meanwhile
};

// The message guard: runs `wnd`'s handling of one message and catches whatever leaves it. A
// CException goes to the application's ProcessWndProcException and is deleted, std::bad_alloc
// as the one CMemoryException; anything else is reported as an internal error. Returns true, with
// *result set, when the message was handled (a caught exception counts as handled).
bool DispatchGuarded(CWnd* wnd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result) noexcept;
