// The main dialog, its drop handler and its paste.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "filedigest/file_digest.h"
#include "framework/app.h"
#include "framework/clipboard_win.h"
#include "framework/file_list_win.h"
#include "framework/narrow_path_win.h"
#include "shell/resource.h"

namespace {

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

void CHashDlg::OnEditPaste() { PasteFiles(); }

bool CHashDlg::PasteFiles() {
  // Text, even text that reads like a path, is no file: only files are pasted. The clipboard is
  // open only while its block is copied, so that nothing the block holds can keep it open;
  // another program holding it open keeps it from us for now: the keys do nothing, as for an
  // empty clipboard, and can be pressed again.
  std::vector<unsigned char> block;
  if (!CopyClipboardBlock(m_hWnd, CF_HDROP, &block)) return false;
  ShowFirstFileDigest(block);
  return true;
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
  UpdateData(FALSE);
}
