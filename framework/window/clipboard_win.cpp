// The clipboard's and a drop's blocks, read into our own memory.
#include "framework/window/clipboard_win.h"

namespace {

// Closes the clipboard when it leaves scope, so that no exit leaves it held.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
  ~OpenClipboardScope() {
    if (m_open) CloseClipboard();
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  bool IsOpen() const { return m_open; }

 private:
  bool m_open;
};

// Unlocks a global block when it leaves scope.
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL block) : m_block(block), m_data(GlobalLock(block)) {}
  ~GlobalLockScope() {
    if (m_data != nullptr) GlobalUnlock(m_block);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  const unsigned char* Data() const { return static_cast<const unsigned char*>(m_data); }

 private:
  HGLOBAL m_block;
  void* m_data;
};

}  // namespace

bool CopyGlobalBlock(HGLOBAL block, std::vector<unsigned char>* bytes) {
  bytes->clear();
  const SIZE_T size = GlobalSize(block);
  GlobalLockScope lock(block);
  if (lock.Data() == nullptr || size == 0) return false;
  bytes->assign(lock.Data(), lock.Data() + size);
  return true;
}

bool CopyClipboardBlock(HWND owner, UINT format, std::vector<unsigned char>* bytes) {
  bytes->clear();
  // Asked before opening, so that a clipboard without the format is not even opened.
  if (!IsClipboardFormatAvailable(format)) return false;
  OpenClipboardScope clipboard(owner);
  if (!clipboard.IsOpen()) return false;
  // The handle stays the clipboard's: read, never freed nor changed.
  HGLOBAL block = GetClipboardData(format);
  return block != nullptr && CopyGlobalBlock(block, bytes);
}
