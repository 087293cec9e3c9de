// Texts of the test's own windows, read whole: any window's, and the main dialog's field.
#pragma once

#include <windows.h>

#include <string>

// The window's whole text, however long.
std::string WindowText(HWND window);

// The text of the main dialog's field (IDC_HASH_EDIT).
std::string FieldText(HWND dialog);
