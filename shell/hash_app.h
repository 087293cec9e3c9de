// CHashApp: the application object; runs the main dialog once and ends.
#pragma once

#include "framework/window/app.h"

class CHashApp : public CWinApp {
 public:
  CHashApp();
  // The destructor and the empty map are kept for the class's fixed interface; nothing
  // dispatches a message to the application object.
  ~CHashApp() override;
  MESSAGE_MAP_DECLARE()

  // Runs the main dialog modally, with the first path of the command line to hash once it is
  // shown; always FALSE, so no message loop follows it.
  BOOL InitInstance() override;
};
