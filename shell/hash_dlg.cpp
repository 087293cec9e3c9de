// The main dialog, its drop handler and its paste.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "filedigest/digest_text.h"
#include "filedigest/file_digest.h"
#include "filedigest/file_digests.h"
#include "filedigest/paste_verdict.h"
#include "framework/files/file_list_win.h"
#include "framework/files/narrow_path_win.h"
#include "framework/text/code_page_win.h"
#include "framework/text/narrow_text.h"
#include "framework/window/app.h"
#include "framework/window/clipboard_win.h"
#include "shell/dialog_text.h"
#include "shell/resource.h"

namespace {

// Posted by OnInitDialog: the start path is hashed from the modal loop, once the dialog is shown.
constexpr UINT kHashStartPathMessage = WM_APP;

// Room for the part of a copied line that a box shows, in the narrow code page: at most three
// bytes a UTF-16 unit (UTF-8), with the terminator.
constexpr std::size_t kShownLineBytes = kShownLineUnits * 3 + 1;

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

// The digits of a shown line's digest that go on one line of a box: more, unbroken, would make the
// box of a SHA-384 or SHA-512 wider than the screen at 150%.
constexpr std::size_t kDigitsALine = 64;

// The part of a copied line that a digest's box shows, narrow, "..." where the line goes on.
CString ShownLine(const std::wstring& wide, bool cut_before, bool cut_after) {
  // Only shown: a character that the code page cannot hold shows as its "?".
  char narrow[kShownLineBytes];
  LossyNarrowFromWide(wide.data(), wide.size(), narrow, sizeof narrow);
  CString line(cut_before ? "..." : "");
  line += narrow;
  if (cut_after) line += "...";
  return line;
}

// A digest's line, its digits (after any "0x") broken after every kDigitsALine where they run
// unbroken, so that a box of a SHA-512 stays within the screen.
CString ShownLine(const std::u16string& text, const DigestInText& found) {
  std::wstring wide(text.begin() + found.line_start,
                    text.begin() + found.line_start + found.line_length);
  std::size_t start = found.digits_start - found.line_start;
  const std::size_t end = std::min(found.digits_end - found.line_start, wide.size());
  if (start + 1 < end && wide[start] == L'0' &&
      (wide[start + 1] == L'x' || wide[start + 1] == L'X')) {
    start += 2;
  }
  // Colon pairs: 32 pairs a line, the colon ending it. Spaced groups wrap by themselves.
  const bool colons = wide.find(L':', start) < end;
  const std::size_t stride = colons ? kDigitsALine / 2 * 3 : kDigitsALine;
  if (start < end && wide.find(L' ', start) >= end) {
    for (std::size_t at = start + (end - start - 1) / stride * stride; at > start; at -= stride) {
      wide.insert(at, 1, L'\n');
    }
  }
  return ShownLine(wide, found.cut_before, found.cut_after);
}

}  // namespace

const MessageMapEntry CHashDlg::kMessageEntries[] = {
    DropFilesEntry<&CHashDlg::OnDropFiles>(),
    CommandEntry<ID_EDIT_PASTE, &CHashDlg::OnEditPaste>(),
    MessageEntry<kHashStartPathMessage, &CHashDlg::OnHashStartPath>(),
};
const MessageMap CHashDlg::kMessageMap = {&CDialog::kMessageMap, kMessageEntries};

CHashDlg::CHashDlg(CWnd* parent)
    : CDialog(IDD_HASH_DIALOG, parent),
      m_strHash(DialogText(IDS_HASH_PLACEHOLDER)),
      m_hAccelTable(LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

CHashDlg::~CHashDlg() = default;

void CHashDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_HASH_EDIT, m_strHash); }

void CHashDlg::SetStartPath(std::wstring path) { m_startPath = std::move(path); }

BOOL CHashDlg::OnInitDialog() {
  if (!CDialog::OnInitDialog()) return FALSE;  // the first exchange failed: the dialog ends
  // Not hashed here: the dialog is shown only after this returns, and a large file would keep it
  // hidden for as long as the file takes to read.
  if (!m_startPath.empty()) PostMessageA(m_hWnd, kHashStartPathMessage, 0, 0);
  return TRUE;
}

LRESULT CHashDlg::OnHashStartPath(WPARAM, LPARAM) {
  // Taken once: the path is hashed on the first request only.
  const std::wstring path = std::move(m_startPath);
  m_startPath.clear();
  if (path.empty()) return 0;
  // Painted now, label and field too: nothing repaints while the file is read.
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Narrowed as a dropped path is: a name that the narrow code page cannot hold is reported as an
  // invalid path.
  ShowFileDigest(NarrowPathFromWide(path.c_str(), path.size()));
  return 0;
}

BOOL CHashDlg::PreTranslateMessage(MSG* msg) {
  if (m_hAccelTable == nullptr || m_hWnd == nullptr) return FALSE;
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return FALSE;
  return TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg) != 0;
}

void CHashDlg::OnDropFiles(HDROP drop) {
  // The drop is a global block too: copied, then given back to the shell before anything in it
  // is read and before the file is touched, whatever the copy does.
  std::vector<unsigned char> block;
  try {
    CopyGlobalBlock(drop, &block);
  } catch (...) {
    DragFinish(drop);
    throw;
  }
  DragFinish(drop);
  ShowFirstFileDigest(block);
}

void CHashDlg::OnEditPaste() {
  // Files first, hashed as a drop of them is; text, even text that reads like a path, is no file,
  // and is only compared with the field's digest.
  if (IsClipboardFormatAvailable(CF_HDROP)) {
    PasteFiles();
  } else {
    ComparePastedDigest();
  }
}

void CHashDlg::PasteFiles() {
  // The clipboard is open only while its block is copied, so that nothing the block holds can keep
  // it open; another program holding it open keeps it from us for now: the keys do nothing, as for
  // an empty clipboard, and can be pressed again.
  std::vector<unsigned char> block;
  if (!CopyClipboardBlock(m_hWnd, CF_HDROP, &block)) return;
  ShowFirstFileDigest(block);
}

void CHashDlg::ShowFirstFileDigest(const std::vector<unsigned char>& block) {
  // A block that fails a check, or a list without a path (the shell never sends such a drop),
  // changes nothing. A name that the narrow code page cannot hold (where Windows ignores the
  // manifest's UTF-8) is reported as an invalid path, never opened under a stand-in.
  CString path;
  if (!FirstListedFile(block, &path)) return;
  ShowFileDigest(path);
}

void CHashDlg::ShowFileDigest(const CString& path) {
  Digest digest = ComputeFileDigest(path);
  m_strHash = FormatDigestText(digest);
  m_strHashedPath = path;
  UpdateData(FALSE);
}

void CHashDlg::ComparePastedDigest() {
  // The text is copied and the clipboard closed again before anything is shown.
  std::u16string text;
  if (!PastedText(m_hWnd, &text)) return;
  // The field holds a digest only once a file has been hashed: any other text (the first one, in
  // whatever language) reads as none. A file read again that fails leaves as a drop's error does,
  // for the message guard to report; the field stays as it is.
  Digest field = {};
  const bool hashed = ParseDigestText(m_strHash, &field) && !m_strHashedPath.IsEmpty();
  const PasteVerdict verdict = JudgePastedText(text, hashed ? m_strHashedPath.GetString() : nullptr,
                                               hashed ? &field : nullptr);
  CString message;
  UINT icon = MB_ICONINFORMATION;
  switch (verdict.result) {
    case PasteResult::kNothing:
      return;
    case PasteResult::kNotChecked:
      // Named as an algorithm that is not computed: never computed as another and called different.
      message = DialogText(IDS_DIGEST_NOT_CHECKED, {verdict.unchecked_name});
      break;
    case PasteResult::kNoFileYet:
      message = DialogText(IDS_DIGEST_NO_FILE_YET);
      break;
    case PasteResult::kMatch:
      message = verdict.md5
                    ? DialogText(IDS_DIGEST_MATCHES)
                    : DialogText(IDS_DIGEST_ALGORITHM_MATCHES, {verdict.algorithms.c_str()});
      message += "\n\n";
      message += ShownLine(text, verdict.found.digests[verdict.index]);
      break;
    case PasteResult::kDiffers:
      // One digest under the other, each at the start of its line under its label, so that they
      // are read digit by digit whatever the labels' widths (a tab after labels of different
      // widths would not align them): MD5 in the field's form, the others as the pages publish
      // them (lowercase), 64 digits a line.
      icon = MB_ICONWARNING;
      if (verdict.md5) {
        message = DialogText(IDS_DIGEST_DIFFERS);
        message += "\n\n";
        message += DialogText(IDS_DIGEST_FILE_LABEL);
        message += "\n";
        message += m_strHash;
        message += "\n";
        message += DialogText(IDS_DIGEST_COPIED_LABEL);
        message += "\n";
        Digest copied = {};
        std::copy_n(verdict.found.digests[verdict.index].bytes.begin(), copied.size(),
                    copied.begin());
        message += FormatDigestText(copied);
        break;
      }
      message = DialogText(IDS_DIGEST_ALGORITHM_DIFFERS, {verdict.algorithms.c_str()});
      message += "\n\n";
      message += DialogText(IDS_DIGEST_FILE_LABEL);
      // Of several algorithms, each digest under its name.
      for (const auto& [name, bytes] : verdict.file_digests) {
        message += "\n";
        if (verdict.file_digests.size() > 1) {
          message += name.c_str();
          message += ":\n";
        }
        message += DigestLines(bytes).c_str();
      }
      message += "\n";
      message += DialogText(IDS_DIGEST_COPIED_LABEL);
      message += "\n";
      message += DigestLines(verdict.found.digests[verdict.index].bytes).c_str();
      break;
    case PasteResult::kMatchesNone:
      message =
          verdict.md5
              ? DialogText(IDS_DIGEST_MATCHES_NONE, {std::to_string(verdict.different).c_str()})
              : DialogText(IDS_DIGEST_ALGORITHM_MATCHES_NONE,
                           {verdict.algorithms.c_str(), std::to_string(verdict.different).c_str()});
      icon = MB_ICONWARNING;
      break;
  }
  AfxMessageBox(message, MB_OK | icon);
}
