// CHashApp: the application object; runs the main dialog once and ends.
#pragma once

#include "framework/app.h"

class CHashApp : public CWinApp {
 public:
  CHashApp();
  ~CHashApp() override;

  MESSAGE_MAP_DECLARE()

  // Runs the main dialog modally; always FALSE, so no message loop follows it.
  BOOL InitInstance() override;
};
