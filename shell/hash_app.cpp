// The application object; the entry point that starts it is in win_main.cpp.
#include "shell/hash_app.h"

#include "shell/hash_dlg.h"

CHashApp theApp;

MESSAGE_MAP_BEGIN(CHashApp, CWinApp)
MESSAGE_MAP_END()

CHashApp::CHashApp() : CWinApp(nullptr) {}

CHashApp::~CHashApp() = default;

BOOL CHashApp::InitInstance() {
  CWinApp::InitInstance();
  CHashDlg dlg(nullptr);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  return FALSE;
}
