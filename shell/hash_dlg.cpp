// The main dialog and its drop handler.
#include "shell/hash_dlg.h"

#include <shellapi.h>

#include "filedigest/file_digest.h"
#include "shell/resource.h"

MESSAGE_MAP_BEGIN(CHashDlg, CDialog)
MESSAGE_MAP_ON_DROPFILES()
MESSAGE_MAP_END()

CHashDlg::CHashDlg(CWnd* parent)
    : CDialog(IDD_HASH_DIALOG, parent), m_strHash(HASH_PLACEHOLDER_TEXT) {}

CHashDlg::~CHashDlg() = default;

void CHashDlg::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, IDC_HASH_EDIT, m_strHash); }

void CHashDlg::OnDropFiles(HDROP drop) {
  char path[2048];
  // A drop without a first path (the shell never sends one) changes nothing.
  if (DragQueryFileA(drop, 0, path, sizeof path) == 0) {
    DragFinish(drop);
    return;
  }
  // The drop goes back to the shell before the file is touched.
  DragFinish(drop);
  Digest digest = ComputeFileDigest(path);
  m_strHash = FormatDigestText(digest);
  UpdateData(FALSE);
}
