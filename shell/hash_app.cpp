// The application object; the entry point that starts it is in win_main.cpp.
#include "shell/hash_app.h"

#include <windows.h>

#include "shell/command_line.h"
#include "shell/hash_dlg.h"

CHashApp theApp;

CHashApp::CHashApp() : CWinApp(nullptr) {}

void CHashApp::InitInstance() {
  CWinApp::InitInstance();
  CHashDlg dlg(nullptr);
  // A file dropped on the program's icon or sent to it arrives as its first argument.
  dlg.SetStartPath(FirstPathArgument(GetCommandLineW()));
  m_pMainWnd = &dlg;
  dlg.DoModal();
}
