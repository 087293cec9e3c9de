// CHashDlg: the main dialog: a read-only field showing the digest of the last file dropped or
// pasted.
#pragma once

#include <string>
#include <vector>

#include "filedigest/digest_text.h"
#include "framework/text/cstring.h"
#include "framework/window/data_exchange.h"
#include "framework/window/dialog.h"

class CHashDlg : public CDialog {
 public:
  // Template IDD_HASH_DIALOG; the field starts as text IDS_HASH_PLACEHOLDER, in the user's
  // language.
  explicit CHashDlg(CWnd* parent = nullptr);
  ~CHashDlg() override;

  // This class's handlers, searched before CDialog's (see message_map.h).
  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMapEntry kMessageEntries[];
  static const MessageMap kMessageMap;

  // The one exchange: the field IDC_HASH_EDIT with m_strHash.
  void DoDataExchange(CDataExchange* dx) override;

  // A file to hash as soon as the dialog is shown, as a drop of it would be (the program's first
  // argument); empty for none. Set before DoModal.
  void SetStartPath(std::wstring path);

  // The first exchange; then, with a start path, asks for its digest once the dialog is up.
  BOOL OnInitDialog() override;

  // The start path's digest, handled like a drop: the dialog is painted first, so that it shows
  // while a large file is read, and a failure's box stands over it.
  LRESULT OnHashStartPath(WPARAM, LPARAM);

  // WM_DROPFILES: shows the digest of the drop's first file. A drop whose file list fails its
  // checks changes nothing; every failure of the file leaves as an exception for the message
  // guard to report, and the field then keeps its text.
  void OnDropFiles(HDROP drop);

  // ID_EDIT_PASTE (Ctrl+V, Shift+Insert): when the clipboard holds files, shows the digest of the
  // first as a drop of it would; when it holds text instead, compares the digests in it with
  // the field's (ComparePastedDigest). Any other clipboard, one that another program holds open,
  // or a file list that fails its checks, changes nothing. The clipboard is read, never changed,
  // and is closed again before anything in its block is read or a box is shown.
  void OnEditPaste();

  // Gives the paste keys to the dialog wherever its focus is: the read-only field would take
  // them as its own paste and ignore them.
  BOOL PreTranslateMessage(MSG* msg) override;

  CString m_strHash;  // the text that the field shows

 private:
  // The files half of the paste: shows the digest of the clipboard's first file; nothing when
  // another program holds the clipboard open.
  void PasteFiles();

  // Shows the digest of the first file that the DROPFILES block `block`, our own copy, names.
  void ShowFirstFileDigest(const std::vector<unsigned char>& block);

  // Shows the digest of the file at `path` in the field.
  void ShowFileDigest(const CString& path);

  // Says in a box what the digests in the clipboard's text make of the file that the field shows
  // (JudgePastedText): which one matches and by which algorithm, or that none does. Text without
  // a digest shows nothing. The field never changes. A file that cannot be read again raises its
  // file error, as a drop's does.
  void ComparePastedDigest();

  HACCEL m_hAccelTable;      // IDR_MAINFRAME: the paste keys
  std::wstring m_startPath;  // hashed once the dialog is shown; empty for none
  // The path of the file whose digest the field shows, read again to check a longer digest;
  // empty until one is hashed. Kept in memory only.
  CString m_strHashedPath;
};
