// CWinThread and CWinApp: start-up and end, the application name, the message box and the
// report of exceptions caught by the message guard.
#include "framework/window/app.h"

#include <cstring>

#include "framework/text/code_page_win.h"
#include "framework/text/exceptions.h"
#include "framework/text/load_string.h"
#include "framework/text/resource_language_win.h"
#include "framework/text/text_buffers.h"
#include "framework/text/text_ids.h"
#include "framework/window/wnd.h"

namespace {

CWinApp* g_app = nullptr;

// A string-table text that would name the application instead of the executable.
constexpr unsigned kAppTitleStringId = IDS_APP_TITLE;

}  // namespace

CWinThread::CWinThread() = default;
CWinThread::~CWinThread() = default;

void CWinThread::InitInstance() {}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* msg) {
  // During creation the error fails the creation; during painting it must not leave the window
  // invalid, or WM_PAINT would come back forever. Neither shows anything.
  if (msg->message == WM_CREATE) return -1;
  if (msg->message == WM_PAINT) {
    ValidateRect(msg->hwnd, nullptr);
    return 0;
  }
  UINT fallback = IDS_INTERNAL_ERROR;
  LRESULT result = 0;
  if (msg->message == WM_COMMAND) {
    if (msg->lParam == 0) fallback = IDS_COMMAND_FAILED;  // a menu or accelerator command
    result = TRUE;
  }
  if (dynamic_cast<CMemoryException*>(e) != nullptr) {
    e->ReportError(MB_ICONEXCLAMATION | MB_SYSTEMMODAL, fallback);
  } else {
    e->ReportError(MB_ICONSTOP, fallback);
  }
  return result;
}

CWinApp::CWinApp(const char* app_name)
    : m_pszAppName(app_name != nullptr ? app_name : ""), m_pPreviousApp(g_app) {
  g_app = this;
}

CWinApp::~CWinApp() {
  // The program has one application object; a test's short-lived one hands the role back.
  if (g_app == this) g_app = m_pPreviousApp;
}

BOOL CWinApp::InitApplication() { return TRUE; }

void CWinApp::InitInstance() {}

int CWinApp::DoMessageBox(const char* text, UINT type) {
  HWND owner = nullptr;
  if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr)
    owner = GetLastActivePopup(m_pMainWnd->m_hWnd);
  return MessageBoxA(owner, text, m_pszAppName, type);
}

bool CWinApp::InitAppName() {
  // Asked in UTF-16, where the system's limit is counted: a folder of long non-Latin names
  // would not fit MAX_PATH bytes of UTF-8, but does fit MAX_PATH units.
  wchar_t wide_path[kMaxPath];
  DWORD length = GetModuleFileNameW(nullptr, wide_path, kMaxPath);
  if (length == 0 || length >= kMaxPath) return false;
  // The name only titles boxes and opens nothing: in a code page that cannot hold the path,
  // it shows as that code page can show it rather than keep the program from starting.
  char path[kMaxPathBytes];
  LossyNarrowFromWide(wide_path, length, path, sizeof path);
  char title[kAppTitleBytes];
  if (LoadFrameworkString(kAppTitleStringId, title, sizeof title) > 0) {
    std::memcpy(m_szAppName, title, sizeof title);
  } else {
    AppNameFromModulePath(path, m_szAppName, sizeof m_szAppName);
  }
  // A name given to the constructor stays.
  if (m_pszAppName[0] == '\0') m_pszAppName = m_szAppName;
  return true;
}

CWinApp* AfxGetApp() { return g_app; }

int AfxMessageBox(const char* text, UINT type) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(text, type);
  return MessageBoxA(nullptr, text, nullptr, type);
}

HINSTANCE AfxGetResourceHandle() { return GetModuleHandleA(nullptr); }

void AppNameFromModulePath(const char* module_path, char* name, int size, unsigned code_page) {
  // No room even for the terminator: nothing can be written.
  if (name == nullptr || size <= 0) return;
  if (module_path == nullptr) module_path = "";
  const std::size_t path_length = std::strlen(module_path);
  std::size_t start = 0, end = path_length;
  for (std::size_t at = 0; at < path_length;) {
    const std::size_t next = at + CharacterLength(module_path + at, path_length - at, code_page);
    const char c = module_path[at];
    if (next == at + 1 && (c == '\\' || c == '/' || c == ':')) {
      start = next;
      end = path_length;
    } else if (next == at + 1 && c == '.') {
      end = at;
    }
    at = next;
  }
  std::size_t length = end - start;
  if (length > static_cast<std::size_t>(size) - 1) {
    length =
        CharacterStart(module_path + start, length, static_cast<std::size_t>(size) - 1, code_page);
  }
  std::memcpy(name, module_path + start, length);
  name[length] = '\0';
}

int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The run's one language, before the first text: the title, the dialog and every box use it.
  AfxGetResourceLanguage();
  CWinApp* app = AfxGetApp();
  // Without its own path the program cannot name its boxes: it ends before any window exists.
  if (app == nullptr || !app->InitAppName()) return -1;
  if (!app->InitApplication()) return app->ExitInstance();
  app->InitInstance();
  if (app->m_pMainWnd != nullptr && app->m_pMainWnd->m_hWnd != nullptr)
    app->m_pMainWnd->DestroyWindow();
  return app->ExitInstance();
}
