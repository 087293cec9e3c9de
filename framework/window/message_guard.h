// The message guard: every message that reaches one of our windows is handled inside it, so
// that no C++ exception unwinds through the Win32 frames of the window procedure (which cannot
// carry one), and every error that leaves a handler is reported where it happened.
#pragma once

#include <windows.h>

#include <new>

#include "framework/text/exceptions.h"

class CWnd;

// Runs `wnd`'s handling of one message and catches whatever leaves it. A CException goes to the
// application's ProcessWndProcException and is deleted, std::bad_alloc as the one
// CMemoryException; anything else is reported as an internal error. Returns true, with *result
// set, when the message was handled (a caught exception counts as handled).
bool DispatchGuarded(CWnd* wnd, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result) noexcept;

// Runs `call`, in which a plain new that failed is the same error as any other allocation: the
// one CMemoryException. Also used by data exchange, which reports its own errors.
template <typename Call>
auto WithMemoryErrorMapped(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}
