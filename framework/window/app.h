// The application object: start-up and end of the program (AfxWinMain), the application name,
// and the report of errors that leave a message handler.
#pragma once

#include <windows.h>

#include "framework/files/path_limits.h"
#include "framework/text/narrow_text.h"
#include "framework/window/message_map.h"

class CException;
class CWnd;

// The program's one thread of messages.
class CWinThread : public CMessageTarget {
 public:
  CWinThread();
  ~CWinThread() override;

  // Runs the program: called once, and the program ends when it returns. There is no message
  // loop after it; the main dialog's modal run inside it is the program's only one.
  virtual void InitInstance();
  // Called once at the end; its result is the process's exit status: the word parameter of the
  // last message the thread took from its queue.
  virtual int ExitInstance();

  // Reports an exception that left the handler of `msg` and returns the window procedure's
  // result for it. The caller deletes the exception afterwards.
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* msg);

  // The main window; owns the framework's message boxes. Emptied when that window object is
  // destroyed, whether or not it ever had a window.
  CWnd* m_pMainWnd = nullptr;
  MSG m_msgCur = {};  // the last message taken from the queue
};

class CWinApp : public CWinThread {
 public:
  // Makes this object the current application (AfxGetApp) until it is destroyed. A null name
  // means: derive it from the executable's file name at start-up.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;

  virtual BOOL InitApplication();
  void InitInstance() override;  // the base does nothing
  // ExitInstance and ProcessWndProcException are CWinThread's.

  // Shows `text` in a message box of style `type`, owned by the main window's last active
  // popup and titled with the application name; returns the button that dismissed it.
  virtual int DoMessageBox(const char* text, UINT type);

  // Fixes the application name (from the string table's title, else the executable's name).
  // False when the executable's path cannot be had.
  bool InitAppName();

  const char* m_pszAppName;  // the application name; "" until InitAppName

 private:
  char m_szAppName[kMaxPathBytes] = {};
  CWinApp* m_pPreviousApp;  // the current application before this one
};

// The current application object, or null before one is constructed.
CWinApp* AfxGetApp();

// Shows `text` through the application's DoMessageBox (or a plain box when there is no
// application object) and returns the button that dismissed it.
int AfxMessageBox(const char* text, UINT type = MB_OK);

// The module whose resources (templates, strings) the framework loads: the executable.
HINSTANCE AfxGetResourceHandle();

// Writes the application name for the executable path `module_path`, narrow text in
// `code_page`, into `name`: the final path component without its extension (from its last
// "."), its whole characters in at most size - 1 bytes. Writes nothing when `size` is 0 or
// less. The path is read character by character: in a double-byte code page the second byte of
// a character can be a "\".
void AppNameFromModulePath(const char* module_path, char* name, int size,
                           unsigned code_page = NarrowCodePage());

// The framework's main function: error mode, application name, InitApplication, InitInstance,
// whatever main window is left destroyed, then ExitInstance.
// Returns the exit status.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);
