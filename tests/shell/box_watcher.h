// Reads the message boxes that code under test shows on the test's own thread: a helper thread
// finds each box by its title, reads it and presses OK, so the modal box returns.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenBox {
  std::string title;
  std::string text;
  HWND owner = nullptr;
  bool stop_icon = false;         // MB_ICONSTOP
  bool exclamation_icon = false;  // MB_ICONEXCLAMATION
  bool topmost = false;           // system-modal boxes are kept above all others
  int buttons = 0;                // push buttons on the box
};

class BoxWatcher {
 public:
  // Starts watching for boxes titled `title`.
  explicit BoxWatcher(const std::string& title);
  ~BoxWatcher();
  // Stops watching and returns the boxes seen, in order.
  std::vector<SeenBox> Stop();

 private:
  void Watch();

  std::string m_title;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<SeenBox> m_seen;
  std::thread m_thread;
};
