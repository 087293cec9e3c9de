// The message guard (message_guard.h): a handler's error to the application's report, anything
// else to the internal-error box, nothing past the window procedure.
#include "framework/window/message_guard.h"

#include "framework/text/load_string.h"
#include "framework/text/text_buffers.h"
#include "framework/text/text_ids.h"
#include "framework/window/app.h"
#include "framework/window/wnd.h"

namespace {

// Shows the internal-error text; for an exception that is not one of ours.
void ReportUnknownException() noexcept {
  char text[kTextBytes];
  if (LoadFrameworkString(IDS_INTERNAL_ERROR, text, sizeof text) == 0) return;
  AfxMessageBox(text, MB_ICONSTOP);
}

}  // namespace

bool DispatchGuarded(CWnd* wnd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result) noexcept {
  try {
    try {
      return WithMemoryErrorMapped([&] { return wnd->OnWndMsg(message, wparam, lparam, result); });
    } catch (CException* e) {
      MSG msg = {};
      msg.hwnd = hwnd;
      msg.message = message;
      msg.wParam = wparam;
      msg.lParam = lparam;
      CWinApp* app = AfxGetApp();
      *result = app != nullptr ? app->ProcessWndProcException(e, &msg) : 0;
      e->Delete();
      return true;
    }
  } catch (...) {
    // Whatever else escaped (also from the report itself) must not unwind through Win32.
    ReportUnknownException();
    *result = 0;
    return true;
  }
}
