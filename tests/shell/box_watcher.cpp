// The watcher thread: finds each box by its title, reads it and presses OK.
#include "tests/shell/box_watcher.h"

#include <chrono>

#include "tests/shell/window_text.h"

namespace {

// The text control inside the system's message box.
constexpr int kBoxTextId = 0xFFFF;

// Adds to the int that `count` points to, so the caller starts it at zero. Hidden buttons are left
// out, and TRUE keeps the enumeration going through the remaining children.
BOOL CALLBACK CountButton(HWND child, LPARAM count) {
  char cls[16] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Button") == 0 && IsWindowVisible(child)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The icon of the box: the handle shown by its icon control (an SS_ICON static).
BOOL CALLBACK FindIcon(HWND child, LPARAM icon) {
  if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
  *reinterpret_cast<HICON*>(icon) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
  // FALSE ends the enumeration, so the first icon control found decides.
  return FALSE;
}

}  // namespace

// The thread is the last member declared, so the flag, mutex and list that Watch uses exist before
// it starts.
BoxWatcher::BoxWatcher(const std::string& title) : m_title(title), m_thread([this] { Watch(); }) {}

BoxWatcher::~BoxWatcher() { Stop(); }

// Joining first lets a box being read get into the list. A second call, such as the destructor's,
// finds nothing to join.
std::vector<SeenBox> BoxWatcher::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_seen;
}

void BoxWatcher::Watch() {
  std::vector<HWND> answered;
  while (!m_stop) {
    HWND box = FindWindowExA(nullptr, nullptr, "#32770", m_title.c_str());
    bool is_new = box != nullptr && IsWindowVisible(box);
    // The posted OK is handled later, so the next poll may find the same box still open; without
    // this check it would be recorded twice.
    for (HWND old : answered) is_new = is_new && old != box;
    if (is_new) {
      SeenBox seen;
      seen.title = WindowText(box);
      seen.text = WindowText(GetDlgItem(box, kBoxTextId));
      seen.owner = GetWindow(box, GW_OWNER);
      HICON icon = nullptr;
      EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
      // LoadIconA gives the same shared handle for a system icon each time, so comparing handles
      // identifies it.
      seen.stop_icon = icon != nullptr && icon == LoadIconA(nullptr, IDI_HAND);
      seen.exclamation_icon = icon != nullptr && icon == LoadIconA(nullptr, IDI_EXCLAMATION);
      seen.topmost = (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      EnumChildWindows(box, CountButton, reinterpret_cast<LPARAM>(&seen.buttons));
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
      }
      answered.push_back(box);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
