// The main dialog, its drop handler and its paste.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "filedigest/digest_text.h"
#include "filedigest/file_digest.h"
#include "framework/app.h"
#include "framework/clipboard_win.h"
#include "framework/code_page_win.h"
#include "framework/narrow_path_win.h"
#include "framework/narrow_text.h"
#include "framework/placeholder.h"
#include "framework/text_buffers.h"
#include "shell/resource.h"

namespace {

// Room for the first dropped or pasted path with its terminator.
constexpr UINT kDropPathUnits = 2048;

// Room for the part of a copied line that a box shows, in the narrow code page: at most three
// bytes a UTF-16 unit (UTF-8), with the terminator.
constexpr std::size_t kShownLineBytes = kShownLineUnits * 3 + 1;

// Text `id` in the user's language, or `english` when the string table has no such text.
CString DialogText(unsigned id, const char* english) {
  CString text;
  if (!text.LoadText(id)) text = english;
  return text;
}

// Text `id` with its "%1" filled by `number`, or `english` filled so.
CString DialogText(unsigned id, const char* english, std::size_t number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%zu", number);
  CString text;
  if (AfxFormatString1(text, id, digits)) return text;
  char filled[kTextBytes + sizeof digits];
  FillPlaceholder(english, digits, filled, sizeof filled, NarrowCodePage());
  return CString(filled);
}

// The clipboard's text as the UTF-16 units that its block holds: whole units within the block,
// up to the first NUL, whatever the block claims (a missing terminator, an odd size). False when
// the clipboard has no text or another program holds it open.
bool PastedText(HWND owner, std::u16string* text) {
  std::vector<unsigned char> block;
  if (!CopyClipboardBlock(owner, CF_UNICODETEXT, &block)) return false;
  text->assign(block.size() / 2, u'\0');
  if (!text->empty()) std::memcpy(&(*text)[0], block.data(), text->size() * 2);
  text->resize(std::char_traits<char16_t>::length(text->c_str()));
  return true;
}

// The part of a copied line that a digest's box shows, narrow, "..." where the line goes on.
CString ShownLine(const std::u16string& text, const DigestInText& found) {
  const std::wstring wide(text.begin() + found.line_start,
                          text.begin() + found.line_start + found.line_length);
  // Only shown: a character that the code page cannot hold shows as its "?".
  char narrow[kShownLineBytes];
  LossyNarrowFromWide(wide.data(), wide.size(), narrow, sizeof narrow);
  CString line(found.cut_before ? "..." : "");
  line += narrow;
  if (found.cut_after) line += "...";
  return line;
}

}  // namespace

MESSAGE_MAP_BEGIN(CHashDlg, CDialog)
MESSAGE_MAP_ON_DROPFILES()
MESSAGE_MAP_ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
MESSAGE_MAP_END()

CHashDlg::CHashDlg(CWnd* parent)
    : CDialog(IDD_HASH_DIALOG, parent),
      m_hAccelTable(LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
  // In the user's language, or in English when the string table has no such text.
  if (!m_strHash.LoadText(IDS_HASH_PLACEHOLDER)) m_strHash = HASH_PLACEHOLDER_TEXT;
}

CHashDlg::~CHashDlg() = default;

void CHashDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_HASH_EDIT, m_strHash); }

BOOL CHashDlg::PreTranslateMessage(MSG* msg) {
  if (m_hAccelTable == nullptr || m_hWnd == nullptr) return FALSE;
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return FALSE;
  return TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg) != 0;
}

void CHashDlg::OnDropFiles(HDROP drop) {
  // The drop goes back to the shell before the file is touched.
  ShowFirstFileDigest(drop, [](HDROP files) { DragFinish(files); });
}

void CHashDlg::OnEditPaste() {
  // Text, even text that reads like a path, is no file: only files are pasted, and text is
  // compared with the digest. Asked before opening, so that the clipboard is opened once, for
  // what it holds.
  if (!IsClipboardFormatAvailable(CF_HDROP)) {
    ComparePastedDigest();
    return;
  }
  // Another program holding the clipboard open keeps it from us for now: the keys do nothing,
  // as for an empty clipboard, and can be pressed again.
  if (!OpenClipboard(m_hWnd)) return;
  // The handle stays the clipboard's: read, never freed nor changed.
  HDROP files = static_cast<HDROP>(GetClipboardData(CF_HDROP));
  if (files == nullptr) {
    CloseClipboard();
    return;
  }
  ShowFirstFileDigest(files, [](HDROP) { CloseClipboard(); });
}

void CHashDlg::ShowFirstFileDigest(HDROP files, void (*let_go)(HDROP files)) {
  // The first path, up to 2047 UTF-16 units, taken wide and then made narrow: a narrow query
  // would count its buffer in bytes and could cut a name in the middle of a character.
  wchar_t wide_path[kDropPathUnits];
  const UINT length = DragQueryFileW(files, 0, wide_path, kDropPathUnits);
  let_go(files);
  // Files without a first path (the shell never sends such a drop) change nothing.
  if (length == 0) return;
  // A name that the narrow code page cannot hold (where Windows ignores the manifest's UTF-8) is
  // reported as an invalid path, never opened under a stand-in.
  const CString path = NarrowPathFromWide(wide_path, std::wcslen(wide_path));
  Digest digest = ComputeFileDigest(path);
  m_strHash = FormatDigestText(digest);
  UpdateData(FALSE);
}

void CHashDlg::ComparePastedDigest() {
  // The text is copied and the clipboard closed again before anything is shown.
  std::u16string text;
  if (!PastedText(m_hWnd, &text)) return;
  const DigestsInText found = FindDigestsInText(text.data(), text.size());
  // The field holds a digest only once a file has been hashed: any other text (the first one, in
  // whatever language) reads as none.
  Digest field = {};
  const bool hashed = ParseDigestText(m_strHash, &field);
  const PastedDigestVerdict verdict = ComparePastedDigests(hashed ? &field : nullptr, found);
  CString message;
  UINT icon = MB_ICONINFORMATION;
  switch (verdict.result) {
    case PastedDigestResult::kNothing:
      return;
    case PastedDigestResult::kNotMd5:
      message = DialogText(IDS_DIGEST_NOT_MD5, DIGEST_NOT_MD5_TEXT,
                           static_cast<std::size_t>(verdict.other_digits));
      break;
    case PastedDigestResult::kNoFileYet:
      message = DialogText(IDS_DIGEST_NO_FILE_YET, DIGEST_NO_FILE_YET_TEXT);
      break;
    case PastedDigestResult::kMatch:
      message = DialogText(IDS_DIGEST_MATCHES, DIGEST_MATCHES_TEXT);
      message += "\n\n";
      message += ShownLine(text, found.digests[verdict.index]);
      break;
    case PastedDigestResult::kDiffers:
      // One digest under the other, both in the field's form and each at the start of its line
      // under its label, so that they are read digit by digit whatever the labels' widths (a tab
      // after labels of different widths would not align them).
      message = DialogText(IDS_DIGEST_DIFFERS, DIGEST_DIFFERS_TEXT);
      message += "\n\n";
      message += DialogText(IDS_DIGEST_FILE_LABEL, DIGEST_FILE_LABEL_TEXT);
      message += "\n";
      message += m_strHash;
      message += "\n";
      message += DialogText(IDS_DIGEST_COPIED_LABEL, DIGEST_COPIED_LABEL_TEXT);
      message += "\n";
      message += FormatDigestText(found.digests[verdict.index].digest);
      icon = MB_ICONWARNING;
      break;
    case PastedDigestResult::kMatchesNone:
      message = DialogText(IDS_DIGEST_MATCHES_NONE, DIGEST_MATCHES_NONE_TEXT, verdict.different);
      icon = MB_ICONWARNING;
      break;
  }
  AfxMessageBox(message, MB_OK | icon);
}
