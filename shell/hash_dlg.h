// CHashDlg: the main dialog: a read-only field showing the digest of the last file dropped or
// pasted.
#pragma once

#include "framework/cstring.h"
#include "framework/data_exchange.h"
#include "framework/dialog.h"

class CHashDlg : public CDialog {
 public:
  // Template IDD_HASH_DIALOG; the field starts as text IDS_HASH_PLACEHOLDER, in the user's
  // language.
  explicit CHashDlg(CWnd* parent = nullptr);
  ~CHashDlg() override;

  MESSAGE_MAP_DECLARE()

  // The one exchange: the field IDC_HASH_EDIT with m_strHash.
  void DoDataExchange(CDataExchange* dx) override;

  // WM_DROPFILES: shows the digest of the drop's first file. Every failure leaves as an
  // exception for the message guard to report; the field then keeps its text.
  void OnDropFiles(HDROP drop);

  // ID_EDIT_PASTE (Ctrl+V, Shift+Insert): when the clipboard holds files, shows the digest of the
  // first as a drop of it would; when it holds text instead, compares the digests in it with
  // the field's (ComparePastedDigest). Any other clipboard, or one that another program holds
  // open, changes nothing. The clipboard is read, never changed, and is closed again before the
  // file is opened or a box is shown.
  void OnEditPaste();

  // Gives the paste keys to the dialog wherever its focus is: the read-only field would take
  // them as its own paste and ignore them.
  BOOL PreTranslateMessage(MSG* msg) override;

  CString m_strHash;  // the text that the field shows

 private:
  // Shows the digest of the first file that `files` names. `let_go` hands the files back to
  // their owner once the path is copied, before the file is touched; it runs in any case.
  void ShowFirstFileDigest(HDROP files, void (*let_go)(HDROP files));

  // Compares the MD5 digests in the clipboard's text with the field's and says in a box whether
  // one matches (FindDigestsInText's rules). Text without a digest shows nothing. The field never
  // changes.
  void ComparePastedDigest();

  HACCEL m_hAccelTable;  // IDR_MAINFRAME: the paste keys
};
