// CHashApp: the application object; runs the main dialog once and ends.
#pragma once

#include "framework/window/app.h"

class CHashApp : public CWinApp {
 public:
  CHashApp();

  // Runs the main dialog modally, with the first path of the command line to hash once it is
  // shown.
  void InitInstance() override;
};
