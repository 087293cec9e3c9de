// The main dialog and its drop handler.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include <cwchar>

#include "filedigest/file_digest.h"
#include "framework/code_page_win.h"
#include "framework/exceptions.h"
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
  // Three bytes a unit hold any path in UTF-8, the widest narrow code page.
  char path[3 * kDropPathUnits];
  const std::size_t units = std::wcslen(wide_path);
  if (!NarrowFromWide(wide_path, units, path, sizeof path)) {
    // A name that the narrow code page cannot hold (where Windows ignores the manifest's UTF-8)
    // is no path in it: reported as such, with the name as the code page shows it. Any stand-in
    // for it could name another file.
    LossyNarrowFromWide(wide_path, units, path, sizeof path);
    AfxThrowFileException(FileErrorCause::BadPath, 0, path);
  }
  Digest digest = ComputeFileDigest(path);
  m_strHash = FormatDigestText(digest);
  UpdateData(FALSE);
}
