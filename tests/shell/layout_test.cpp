// Every language's main dialog, made from its own template at the display's scale, shows each of
// its texts whole: the label's text fits the label, and the first field text and the widest
// possible digest fit the field's formatting rectangle; and the longer digests' boxes, shown for
// real, hold their texts whole within the screen. The texts are measured in this process, in
// the fonts that the dialog gives its controls. tests/shell/at_every_dpi.sh runs this program at
// each display scale, and says which one through HASHDROP_EXPECT_DPI.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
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

// What a shown message box gives its text: the text control's size, the size that the text needs
// in its font when wrapped at that width (wider where a word does not fit), and the box's place.
struct BoxFit {
  bool found = false;
  SIZE has = {};
  SIZE needs = {};
  RECT box = {};
};

BOOL CALLBACK FindTextControl(HWND child, LPARAM found) {
  wchar_t name[16] = L"";
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// Shows `text` in a real message box (the dialog's style: OK and an icon), measures it from a
// helper thread and presses OK.
BoxFit MeasureBox(const std::wstring& text) {
  static const wchar_t kTitle[] = L"layout box";
  BoxFit fit;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    for (int tries = 0; tries < 1000 && !done; ++tries) {
      HWND box = FindWindowW(L"#32770", kTitle);
      HWND control = nullptr;
      if (box != nullptr)
        EnumChildWindows(box, FindTextControl, reinterpret_cast<LPARAM>(&control));
      if (control == nullptr) {
        Sleep(10);
        continue;
      }
      RECT client;
      GetClientRect(control, &client);
      HDC dc = GetDC(control);
      HGDIOBJ old =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
      RECT needs = {0, 0, client.right, 0};
      DrawTextW(dc, text.c_str(), -1, &needs,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      fit.found = true;
      fit.has = {client.right, client.bottom};
      fit.needs = {needs.right, needs.bottom};
      GetWindowRect(box, &fit.box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return;
    }
  });
  MessageBoxW(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
  done = true;
  watcher.join();
  return fit;
}

// `text` with "%1" replaced by `one` and "%2" by `two`.
std::string Filled(std::string text, const std::string& one, const std::string& two = "") {
  const std::pair<const char*, std::string> fills[] = {{"%1", one}, {"%2", two}};
  for (const auto& [mark, value] : fills) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, value);
  }
  return text;
}

// The widest of `characters` in the boxes' font.
wchar_t WidestIn(const std::wstring& characters) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t widest = characters[0];
  int width = 0;
  for (wchar_t c : characters) {
    SIZE size = {};
    GetTextExtentPoint32W(dc, &c, 1, &size);
    if (size.cx > width) {
      width = size.cx;
      widest = c;
    }
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return widest;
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

// The widest comparison boxes of the longer digests, in every language: the 128-digit digests one
// under the other (64 of the widest digit a line), and the match with a copied line of the most
// units shown, its SHA-512 broken as the dialog breaks it. (The other boxes are sentences, which
// a box wraps between words.) Each shown as a real message box, which takes about 2.5 s under
// Wine: its text whole within its text control, the box within the screen.
TEST(Layout, TheLongerDigestsBoxesAreWholeInEveryLanguage) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const int dpi = ScreenDpi();
  const std::string digits(64, static_cast<char>(WidestIn(L"0123456789abcdef")));
  const std::string lines = digits + "\n" + digits;
  // As the dialog shows a line of 200 units that goes on at both ends: a list's line.
  std::string line = "..." + digits + "\n" + digits + "  ";
  while (line.size() < 4 + 200) line += "image ";
  line = line.substr(0, 4 + 200) + "...";
  // The longest names of the computed algorithms that a box gives, those of an unnamed 128-digit
  // digest: one word, without a space to wrap at.
  static const char kLongestNames[] = "SHA-512/SHA3-512/BLAKE2b-512";
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  for (LANGID language : DialogLanguages(module)) {
    const std::string where = LanguageName(language) + " at " + std::to_string(dpi) + " DPI";
    SCOPED_TRACE(where);
    auto text = [&](UINT id) { return StringIn(module, language, id); };
    const std::string boxes[] = {
        Filled(text(IDS_DIGEST_ALGORITHM_DIFFERS), kLongestNames) + "\n\n" +
            text(IDS_DIGEST_FILE_LABEL) + "\n" + lines + "\n" + text(IDS_DIGEST_COPIED_LABEL) +
            "\n" + lines,
        Filled(text(IDS_DIGEST_ALGORITHM_MATCHES), kLongestNames) + "\n\n" + line,
    };
    for (const std::string& box : boxes) {
      SCOPED_TRACE(box);
      const BoxFit fit = MeasureBox(support::Utf16(box));
      ASSERT_TRUE(fit.found);
      EXPECT_LE(fit.needs.cx, fit.has.cx) << "a line wider than the box's text";
      EXPECT_LE(fit.needs.cy, fit.has.cy) << "lines below the box's text";
      EXPECT_GE(fit.box.left, 0);
      EXPECT_GE(fit.box.top, 0);
      EXPECT_LE(fit.box.right, screen_width);
      EXPECT_LE(fit.box.bottom, screen_height);
    }
  }
}
