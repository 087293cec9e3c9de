// CHashDlg: the main dialog: a read-only field showing the digest of the last file dropped.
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

  CString m_strHash;  // the text that the field shows
};
