// Window texts for the in-process tests.
#include "tests/shell/window_text.h"

#include "shell/resource.h"

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)), '\0');
  // The length may count more than the copy delivers (it is an upper bound for some controls).
  int copied = GetWindowTextA(window, text.data(), static_cast<int>(text.size()) + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

std::string FieldText(HWND dialog) { return WindowText(GetDlgItem(dialog, IDC_HASH_EDIT)); }
