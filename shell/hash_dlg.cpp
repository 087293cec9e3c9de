// The main dialog, its drop handler and its paste.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include <cwchar>
#include <utility>

#include "filedigest/file_digest.h"
#include "framework/app.h"
#include "framework/narrow_path_win.h"
#include "shell/resource.h"

namespace {

// Room for the first dropped or pasted path with its terminator.
constexpr UINT kDropPathUnits = 2048;

// Posted by OnInitDialog: the start path is hashed from the modal loop, once the dialog is shown.
constexpr UINT kHashStartPathMessage = WM_APP;

}  // namespace

MESSAGE_MAP_BEGIN(CHashDlg, CDialog)
MESSAGE_MAP_ON_DROPFILES()
MESSAGE_MAP_ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
MESSAGE_MAP_ON_MESSAGE(kHashStartPathMessage, OnHashStartPath)
MESSAGE_MAP_END()

CHashDlg::CHashDlg(CWnd* parent)
    : CDialog(IDD_HASH_DIALOG, parent),
      m_hAccelTable(LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
  // In the user's language, or in English when the string table has no such text.
  if (!m_strHash.LoadText(IDS_HASH_PLACEHOLDER)) m_strHash = HASH_PLACEHOLDER_TEXT;
}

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
  ShowFileDigest(path.c_str(), path.size());
  return 0;
}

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
  // Text, even text that reads like a path, is no file: only files are pasted. Checked before
  // opening, so that a clipboard without files is not even opened.
  if (!IsClipboardFormatAvailable(CF_HDROP)) return;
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
  ShowFileDigest(wide_path, std::wcslen(wide_path));
}

void CHashDlg::ShowFileDigest(const wchar_t* wide, std::size_t length) {
  // A name that the narrow code page cannot hold (where Windows ignores the manifest's UTF-8) is
  // reported as an invalid path, never opened under a stand-in.
  const CString path = NarrowPathFromWide(wide, length);
  Digest digest = ComputeFileDigest(path);
  m_strHash = FormatDigestText(digest);
  UpdateData(FALSE);
}
