// CDialog: the modal run over a modeless Win32 dialog and our own message loop.
#include "framework/window/dialog.h"

#include "framework/text/resource_language_win.h"
#include "framework/window/app.h"
#include "framework/window/message_guard.h"

const MessageMapEntry CDialog::kMessageEntries[] = {
    MessageEntry<WM_INITDIALOG, &CDialog::HandleInitDialog>(),
    MessageEntry<WM_CLOSE, &CDialog::HandleClose>(),
    CommandEntry<IDOK, &CDialog::OnOK>(),
    CommandEntry<IDCANCEL, &CDialog::OnCancel>(),
};
const MessageMap CDialog::kMessageMap = {&CWnd::kMessageMap, kMessageEntries};

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

POINT CenteredTopLeft(const RECT& work_area, int width, int height) {
  POINT corner;
  corner.x = (work_area.left + work_area.right) / 2 - width / 2;
  corner.y = (work_area.top + work_area.bottom) / 2 - height / 2;
  // Right and bottom first, so that a window larger than the area always keeps its left and
  // top edges inside it.
  if (corner.x + width > work_area.right) corner.x = work_area.right - width;
  if (corner.x < work_area.left) corner.x = work_area.left;
  if (corner.y + height > work_area.bottom) corner.y = work_area.bottom - height;
  if (corner.y < work_area.top) corner.y = work_area.top;
  return corner;
}

HWND CDialog::ChooseOwner() const {
  if (m_pParentWnd != nullptr) return m_pParentWnd->m_hWnd;
  CWinApp* app = AfxGetApp();
  if (app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd != this)
    return app->m_pMainWnd->m_hWnd;
  return nullptr;
}

INT_PTR CDialog::DoModal() {
  HINSTANCE instance = AfxGetResourceHandle();
  // In the language of every other text of the run, not the one Windows would pick.
  const void* dialog_template = AfxLoadResource(instance, RT_DIALOG, m_nIDTemplate);
  if (dialog_template == nullptr) return -1;

  HWND owner = ChooseOwner();
  bool owner_was_enabled = owner != nullptr && IsWindowEnabled(owner);
  m_bEnded = false;
  m_nModalResult = -1;
  HWND hwnd = CreateDialogIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(dialog_template),
                                         owner, DialogProc, reinterpret_cast<LPARAM>(this));
  if (hwnd == nullptr) return -1;
  if (owner_was_enabled) EnableWindow(owner, FALSE);

  if (!m_bEnded) RunModalLoop();

  if (owner_was_enabled) EnableWindow(owner, TRUE);
  if (m_hWnd != nullptr) {
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    DestroyWindow();
  }
  return m_nModalResult;
}

void CDialog::RunModalLoop() {
  CWinApp* app = AfxGetApp();
  MSG msg = {};  // GetMessage may fail (-1) without filling it in
  while (!m_bEnded) {
    // A dialog whose template is not visible is shown once there is nothing left to do.
    if (!IsWindowVisible(m_hWnd) && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
      ShowWindow(m_hWnd, SW_SHOWNORMAL);
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (app != nullptr) app->m_msgCur = msg;
    if (got <= 0) {
      // A quit request ends the run; leave it for any loop outside ours.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (PreTranslateMessage(&msg)) continue;
    if (!IsDialogMessageA(m_hWnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void CDialog::EndDialog(int result) {
  m_bEnded = true;
  m_nModalResult = result;
  // Wakes the loop should it be waiting for a message.
  if (m_hWnd != nullptr) PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  BOOL focus_default = OnInitDialog();
  // An unowned dialog that is still hidden is centred in the primary monitor's work area
  // before the system shows it.
  if (!m_bEnded && GetWindow(m_hWnd, GW_OWNER) == nullptr && !IsWindowVisible(m_hWnd)) {
    RECT work_area;
    RECT window;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work_area, 0) &&
        GetWindowRect(m_hWnd, &window)) {
      POINT corner =
          CenteredTopLeft(work_area, window.right - window.left, window.bottom - window.top);
      SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return focus_default;
}

LRESULT CDialog::HandleClose(WPARAM, LPARAM) {
  OnCancel();
  return 0;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  CDialog* self;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<CDialog*>(lparam);
    self->m_hWnd = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
  } else {
    self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  // Messages before WM_INITDIALOG (WM_SETFONT) go to the system's dialog handling.
  if (self == nullptr) return FALSE;

  LRESULT result = 0;
  bool handled = DispatchGuarded(self, hwnd, message, wparam, lparam, &result);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    self->OnWindowGone();
  }
  if (!handled) return FALSE;
  // WM_INITDIALOG answers with its own return value; others through DWLP_MSGRESULT.
  if (message == WM_INITDIALOG) return result;
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}
