// Runs a dialog with the framework's real DoModal and calls test code from inside its modal
// loop, once the dialog is up.
#pragma once

#include <functional>

#include "framework/window/dialog.h"

// Calls `while_running(dialog window)` from the modal loop, then returns DoModal's result. The
// callback must end the dialog (EndDialog, a key, WM_CLOSE).
INT_PTR RunModalWith(CDialog& dialog, std::function<void(HWND)> while_running);

// The application name that titles the framework's boxes in this test program.
const char* TestAppName();
