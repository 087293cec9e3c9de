// Every language's main dialog, made from its own template at the display's scale, shows each of
// its texts whole: the label's text fits the label, and the first field text and the widest
// possible digest fit the field's formatting rectangle. The texts are measured in this process, in
// the fonts that the dialog gives its controls. tests/shell/at_every_dpi.sh runs this program at
// each display scale, and says which one through HASHDROP_EXPECT_DPI.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/resource.h"
#include "tests/shell/language_resources.h"
#include "tests/support/utf16.h"

namespace {

constexpr DWORD kStyleOffset = 12;  // of the style word in an extended dialog template

INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The size of `text` in the font of control `control`.
SIZE TextSize(HWND control, const std::wstring& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

// "0x" and 32 of the widest hexadecimal digit in the field's font: no digest is wider.
std::wstring WidestDigest(HWND field) {
  wchar_t widest = L'0';
  for (wchar_t digit : std::wstring(L"0123456789ABCDEF")) {
    if (TextSize(field, std::wstring(1, digit)).cx > TextSize(field, std::wstring(1, widest)).cx)
      widest = digit;
  }
  return L"0x" + std::wstring(32, widest);
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The dialog of one language, made hidden from a copy of its template (a shown window would make
// Wine wait for a window manager when it goes).
class LanguageDialog {
 public:
  explicit LanguageDialog(LANGID language)
      : m_template(DialogTemplate(GetModuleHandleW(nullptr), language)) {
    if (m_template.size() < kStyleOffset + 4) return;
    DWORD style;
    std::memcpy(&style, &m_template[kStyleOffset], sizeof style);
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    std::memcpy(&m_template[kStyleOffset], &style, sizeof style);
    m_hWnd = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                        reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()),
                                        nullptr, PlainDialogProc, 0);
  }
  ~LanguageDialog() {
    if (m_hWnd != nullptr) DestroyWindow(m_hWnd);
  }
  HWND Window() const { return m_hWnd; }
  // The one static control: the label.
  HWND Label() const { return FindWindowExW(m_hWnd, nullptr, L"Static", nullptr); }
  HWND Field() const { return GetDlgItem(m_hWnd, IDC_HASH_EDIT); }

 private:
  std::vector<unsigned char> m_template;
  HWND m_hWnd = nullptr;
};

}  // namespace

TEST(Layout, RunsAtTheScaleAskedFor) {
  const char* expected = std::getenv("HASHDROP_EXPECT_DPI");
  if (expected == nullptr) GTEST_SKIP() << "no display scale asked for";
  EXPECT_EQ(std::atoi(expected), ScreenDpi());
}

TEST(Layout, EveryTextIsWholeInEveryLanguage) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const std::vector<LANGID> languages = DialogLanguages(module);
  ASSERT_FALSE(languages.empty());
  const int dpi = ScreenDpi();
  for (LANGID language : languages) {
    const std::string where = LanguageName(language) + " at " + std::to_string(dpi) + " DPI";
    SCOPED_TRACE(where);
    LanguageDialog dialog(language);
    ASSERT_NE(nullptr, dialog.Window());
    HWND label = dialog.Label();
    HWND field = dialog.Field();
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, field);

    // The label: one line, whole (a static control wraps a text wider than itself onto lines
    // that its height hides).
    wchar_t label_text[256] = L"";
    GetWindowTextW(label, label_text, 256);
    EXPECT_NE(L'\0', label_text[0]);
    RECT client;
    GetClientRect(label, &client);
    SIZE need = TextSize(label, label_text);
    EXPECT_LE(need.cx, client.right) << "label \"" << support::Utf8(label_text) << "\" needs "
                                     << need.cx << " px, has " << client.right;
    EXPECT_LE(need.cy, client.bottom) << "label \"" << support::Utf8(label_text) << "\" needs "
                                      << need.cy << " px high, has " << client.bottom;

    // The field: the first text and any digest within the rectangle that it draws text in.
    RECT format = {};
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const std::string placeholder = StringIn(module, language, IDS_HASH_PLACEHOLDER);
    EXPECT_FALSE(placeholder.empty());
    for (const std::wstring& text : {support::Utf16(placeholder), WidestDigest(field)}) {
      SIZE size = TextSize(field, text);
      EXPECT_LE(size.cx, format.right - format.left)
          << "field text \"" << support::Utf8(text) << "\" needs " << size.cx << " px, has "
          << format.right - format.left;
      EXPECT_LE(size.cy, format.bottom - format.top)
          << "field text \"" << support::Utf8(text) << "\" needs " << size.cy << " px high, has "
          << format.bottom - format.top;
    }
  }
}
