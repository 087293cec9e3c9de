// CDialog: a dialog box from a template in the resources, run modally.
#pragma once

#include <windows.h>

#include "framework/window/wnd.h"

class CDialog : public CWnd {
 public:
  // Names the template and the parent window (may be null); creates no window.
  CDialog(UINT template_id, CWnd* parent = nullptr);

  // Creates the dialog, runs it until EndDialog and destroys it. Returns the value given to
  // EndDialog, or -1 when the template is missing or the window cannot be created.
  virtual INT_PTR DoModal();

  // WM_INITDIALOG: loads the members into the controls. TRUE lets the system focus the first
  // tab stop; a failed exchange ends the dialog with -1.
  virtual BOOL OnInitDialog();
  // IDOK: saves the controls into the members and ends with IDOK if that worked.
  virtual void OnOK();
  // IDCANCEL and a close request: ends with IDCANCEL.
  virtual void OnCancel();

  // Ends the modal run with `result` once the current message has been handled.
  void EndDialog(int result);

  // Called by the modal run with each message that it takes from the queue, before the dialog
  // manager sees it. TRUE means handled: the message goes no further. The base lets every
  // message through.
  virtual BOOL PreTranslateMessage(MSG* msg);

  // This class's handlers, searched before CWnd's (see message_map.h).
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMapEntry kMessageEntries[];
  static const MessageMap kMessageMap;

 protected:
  LRESULT HandleInitDialog(WPARAM wparam, LPARAM lparam);
  LRESULT HandleClose(WPARAM wparam, LPARAM lparam);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  HWND ChooseOwner() const;
  void RunModalLoop();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  bool m_bEnded = false;
  INT_PTR m_nModalResult = -1;
};

// The top-left corner that centres a window of `width` x `height` in `work_area`: each half
// taken with division toward zero, then pushed back inside the area, the left and top edges
// winning over the right and bottom ones when the window is larger than the area.
POINT CenteredTopLeft(const RECT& work_area, int width, int height);
