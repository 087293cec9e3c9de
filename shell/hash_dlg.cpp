// The main dialog and its drop handler.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include <cwchar>

#include "filedigest/file_digest.h"
#include "framework/narrow_path_win.h"
#include "shell/resource.h"

namespace {

// Room for the first dropped path with its terminator.
constexpr UINT kDropPathUnits = 2048;

}  // namespace

MESSAGE_MAP_BEGIN(CHashDlg, CDialog)
MESSAGE_MAP_ON_DROPFILES()
MESSAGE_MAP_END()

CHashDlg::CHashDlg(CWnd* parent) : CDialog(IDD_HASH_DIALOG, parent) {
  // In the user's language, or in English when the string table has no such text.
  if (!m_strHash.LoadText(IDS_HASH_PLACEHOLDER)) m_strHash = HASH_PLACEHOLDER_TEXT;
}

CHashDlg::~CHashDlg() = default;

void CHashDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_HASH_EDIT, m_strHash); }

void CHashDlg::OnDropFiles(HDROP drop) {
  // The first path, up to 2047 UTF-16 units, taken wide and then made narrow: a narrow query
  // would count its buffer in bytes and could cut a name in the middle of a character.
  wchar_t wide_path[kDropPathUnits];
  const UINT length = DragQueryFileW(drop, 0, wide_path, kDropPathUnits);
  // The drop goes back to the shell before the file is touched.
  DragFinish(drop);
  // A drop without a first path (the shell never sends one) changes nothing.
  if (length == 0) return;
  // A name that the narrow code page cannot hold (where Windows ignores the manifest's UTF-8) is
  // reported as an invalid path, never opened under a stand-in.
  const CString path = NarrowPathFromWide(wide_path, std::wcslen(wide_path));
  Digest digest = ComputeFileDigest(path);
  m_strHash = FormatDigestText(digest);
  UpdateData(FALSE);
}
