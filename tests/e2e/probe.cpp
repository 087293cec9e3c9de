// A command server that looks at HashDrop from outside, as another Win32 program of the same Wine
// prefix: the end-to-end tests and the load script drive it over stdin/stdout, one command per
// line, one JSON object per answer, so that one probe serves a thousand drops.
//
//   list                      visible top-level dialogs with the main dialog's caption: hwnd, pid,
//                             X window (sends the program nothing: answers while it is busy)
//   field HWND                the field's text (UTF-8), style and whether it has the focus
//   sync HWND MS              waits (up to MS) until the program has handled every message posted
//                             to it so far: a drop's WM_DROPFILES included
//   selection HWND            the field's selection (start, end)
//   geometry HWND             the window's, client area's and controls' screen rects, the
//                             controls' texts, and the primary monitor's work area
//   boxes PID MAIN_HWND       visible dialogs of the process other than MAIN_HWND (message boxes)
//   dismiss BOX_HWND          presses the box's OK button
//   close HWND                posts a close request (WM_SYSCOMMAND, SC_CLOSE)
//   stats PID                 handle count (two ways) and memory of the process
//   alive PID                 whether the process still runs
//   hold PATH                 opens PATH for writing, sharing read and write, until "release"
//   release                   closes every file that "hold" opened
//   clipfiles PATH<TAB>PATH   puts the paths on the clipboard as files (CF_HDROP), as Explorer's
//                             Copy does
//   clipblock files|text HEX  puts the bytes HEX on the clipboard exactly, as files (CF_HDROP) or
//                             as text (CF_UNICODETEXT): a block as a careless program may leave
//                             it (a malformed DROPFILES, text without a terminator, an odd size)
//   cliptext TEXT             puts TEXT on the clipboard as text
//   clipempty                 empties the clipboard
//   clipboard [raw]           reads the clipboard back: its sequence number, owner, formats,
//                             files and text, and whether another window holds it open; with
//                             raw, the files' block as hex bytes instead of the files, so that a
//                             malformed block is never followed
//   cliphold / cliprelease    opens the clipboard and keeps it open / closes it again
//   accessible HWND           what a screen reader learns of the field: its accessible name,
//                             value and role
//   quit
#include <windows.h>
// After windows.h, which they need.
#include <oleacc.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/resource.h"
#include "tests/support/utf16.h"

namespace {

// The text control of a message box.
constexpr int kBoxTextId = 0xFFFF;

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Reads a window's text through WM_GETTEXT, which Wine marshals across processes.
std::string WindowText(HWND hwnd) {
  LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT copied =
      SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(copied));
  return support::Utf8(text);
}

// A window's caption as the system keeps it, without a message to the window's thread: a
// program busy reading a file is still listed.
std::string Caption(HWND hwnd) {
  wchar_t text[256] = {};
  int length = InternalGetWindowText(hwnd, text, 256);
  return support::Utf8(std::wstring(text, length > 0 ? length : 0));
}

std::string ClassName(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

DWORD ProcessOf(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

HWND ParseHwnd(std::istream& in) {
  unsigned long long value = 0;
  in >> value;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

std::string Num(HWND hwnd) { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }

std::string Rect(const RECT& r) {
  std::ostringstream out;
  out << "[" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
  return out.str();
}

std::string Fail(const std::string& why) { return "{\"ok\":false,\"error\":" + Quote(why) + "}"; }

std::vector<HWND> TopLevelDialogs() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        if (IsWindowVisible(hwnd) && ClassName(hwnd) == "#32770")
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string List() {
  std::string out = "{\"ok\":true,\"windows\":[";
  bool first = true;
  for (HWND hwnd : TopLevelDialogs()) {
    if (Caption(hwnd) != HASH_DIALOG_CAPTION) continue;
    out += first ? "" : ",";
    first = false;
    // Wine keeps the X window of a top-level window in this window property.
    auto xid = reinterpret_cast<uintptr_t>(GetPropA(hwnd, "__wine_x11_whole_window"));
    out += "{\"hwnd\":" + Num(hwnd) + ",\"pid\":" + std::to_string(ProcessOf(hwnd)) +
           ",\"xid\":" + std::to_string(xid) + "}";
  }
  return out + "]}";
}

std::string NoField() { return Fail("no control " + std::to_string(IDC_HASH_EDIT)); }

std::string Field(HWND dialog) {
  HWND field = GetDlgItem(dialog, IDC_HASH_EDIT);
  if (!field) return NoField();
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  bool known = GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return "{\"ok\":true,\"text\":" + Quote(WindowText(field)) +
         ",\"style\":" + std::to_string(GetWindowLongW(field, GWL_STYLE)) +
         ",\"focus\":" + (known ? Num(info.hwndFocus) : std::string("null")) +
         ",\"active\":" + (known ? Num(info.hwndActive) : std::string("null")) +
         ",\"field\":" + Num(field) + "}";
}

std::pair<DWORD, DWORD> Selection(HWND field) {
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// Posts a selection change to the field behind whatever the program's queue already holds and
// waits until the field shows it: the thread's posted messages are handled in order, also by the
// modal loop of a message box, so by then an earlier drop has been handled or is showing its box.
std::string Sync(HWND dialog, DWORD timeout_ms) {
  static DWORD round = 0;
  HWND field = GetDlgItem(dialog, IDC_HASH_EDIT);
  if (!field) return NoField();
  std::pair<DWORD, DWORD> before = Selection(field);
  // Any field text has at least 8 characters in every language (the shortest first text, in
  // Chinese, has 10); pick a one-character selection unlike the current one and unlike the caret
  // at 0 that each sync leaves behind.
  DWORD start = 0;
  do start = 1 + round++ % 6;
  while (before.first == start);
  PostMessageW(field, EM_SETSEL, start, start + 1);
  DWORD deadline = GetTickCount() + timeout_ms;
  while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
    DWORD_PTR ignored = 0;
    DWORD left = deadline - GetTickCount();
    DWORD packed = 0;
    if (SendMessageTimeoutW(field, EM_GETSEL, 0, 0, SMTO_NORMAL, left, &ignored)) {
      packed = static_cast<DWORD>(ignored);
      if (LOWORD(packed) == start && HIWORD(packed) == start + 1) {
        PostMessageW(field, EM_SETSEL, 0, 0);  // no stray highlight in screenshots
        return "{\"ok\":true}";
      }
    }
    Sleep(5);
  }
  return Fail("the program did not handle its queue within " + std::to_string(timeout_ms) + " ms");
}

std::string Geometry(HWND dialog) {
  RECT window = {};
  if (!GetWindowRect(dialog, &window)) return Fail("no such window");
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT client = {};
  GetClientRect(dialog, &client);
  MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
  std::string children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    children += (children.empty() ? "" : ",") + std::string("{\"id\":") +
                std::to_string(GetDlgCtrlID(child)) + ",\"class\":" + Quote(ClassName(child)) +
                ",\"text\":" + Quote(WindowText(child)) + ",\"rect\":" + Rect(rect) + "}";
  }
  return "{\"ok\":true,\"window\":" + Rect(window) + ",\"client\":" + Rect(client) +
         ",\"work\":" + Rect(monitor.rcWork) + ",\"children\":[" + children + "]}";
}

// Which system icon the box shows: its icon control (id 0x0440 in Wine's message box, 0x0014 in
// Windows') is compared, pixel by pixel on the screen, with the system icons drawn here. Icon
// handles belong to their process under Wine, so the picture is all there is to compare.
std::vector<COLORREF> Pixels(HDC source, int x, int y, int size) {
  std::vector<COLORREF> out;
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) out.push_back(GetPixel(source, x + col, y + row));
  return out;
}

// The icon drawn on a background of the given colour.
std::vector<COLORREF> Drawn(HICON icon, int size, COLORREF background) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all = {0, 0, size, size};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> out = Pixels(dc, 0, 0, size);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

std::string IconOnce(HWND box) {
  HWND control = nullptr;
  for (int id : {0x0440, 0x0014}) {
    if ((control = GetDlgItem(box, id))) break;
  }
  if (!control || !IsWindowVisible(control)) return "\"none\"";
  RECT rect = {};
  GetWindowRect(control, &rect);
  if (rect.left < 0 || rect.top < 0) {
    // A box for a long name without spaces can be wider than the screen, its icon left of it:
    // the screen is all that can be read, so bring the box's left edge onto it first.
    RECT outer = {};
    GetWindowRect(box, &outer);
    SetWindowPos(box, nullptr, outer.left < 0 ? 0 : outer.left, outer.top < 0 ? 0 : outer.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return "\"unknown\"";  // look again once it has painted there
  }
  int size = rect.right - rect.left;
  if (size <= 0 || size != rect.bottom - rect.top) return "\"unknown\"";
  // One copy of the screen area, then the pixels from memory: each GetPixel on the screen itself
  // is a round trip to the X server.
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, size, size, screen, rect.left, rect.top, SRCCOPY);
  std::vector<COLORREF> shown = Pixels(copy, 0, 0, size);
  SelectObject(copy, old);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  struct Named {
    LPCSTR id;
    const char* name;
  };
  for (Named icon : {Named{IDI_HAND, "stop"}, Named{IDI_EXCLAMATION, "exclamation"},
                     Named{IDI_ASTERISK, "information"}, Named{IDI_QUESTION, "question"}}) {
    HICON system = LoadIconA(nullptr, icon.id);
    std::vector<COLORREF> on_black = Drawn(system, size, RGB(0, 0, 0));
    std::vector<COLORREF> on_white = Drawn(system, size, RGB(255, 255, 255));
    // Only the pixels that the icon covers opaquely (the same on both backgrounds) count.
    size_t opaque = 0, same = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (on_black[i] != on_white[i]) continue;
      ++opaque;
      same += shown[i] == on_black[i];
    }
    if (opaque > shown.size() / 4 && same == opaque) return Quote(icon.name);
  }
  return "\"other\"";
}

// A box that has just been shown may not have painted its icon yet: look again for a moment.
std::string IconState(HWND box) {
  std::string seen;
  for (int attempt = 0; attempt < 50; ++attempt) {
    seen = IconOnce(box);
    if (seen != "\"other\"" && seen != "\"unknown\"") break;
    Sleep(20);
  }
  return seen;
}

std::string Box(HWND box) {
  std::string text;
  std::string buttons = "[";
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::string cls = ClassName(child);
    if (cls == "Button") {
      buttons += (buttons.size() > 1 ? "," : "") + std::string("{\"id\":") +
                 std::to_string(GetDlgCtrlID(child)) + ",\"text\":" + Quote(WindowText(child)) +
                 "}";
    } else if (cls == "Static" && GetDlgCtrlID(child) == kBoxTextId) {
      text = WindowText(child);
    }
  }
  buttons += "]";
  return "{\"hwnd\":" + Num(box) + ",\"title\":" + Quote(WindowText(box)) +
         ",\"text\":" + Quote(text) + ",\"owner\":" + Num(GetWindow(box, GW_OWNER)) +
         ",\"exstyle\":" + std::to_string(GetWindowLongW(box, GWL_EXSTYLE)) +
         ",\"icon\":" + IconState(box) + ",\"buttons\":" + buttons + "}";
}

std::string Boxes(DWORD pid, HWND main) {
  std::string out = "{\"ok\":true,\"boxes\":[";
  bool first = true;
  for (HWND hwnd : TopLevelDialogs()) {
    if (hwnd == main || ProcessOf(hwnd) != pid) continue;
    out += (first ? "" : ",") + Box(hwnd);
    first = false;
  }
  return out + "]}";
}

std::string Dismiss(HWND box) {
  HWND ok = GetDlgItem(box, IDOK);
  if (!ok) return Fail("the box has no OK button");
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  return "{\"ok\":true}";
}

// The process's handles, counted in the system's handle table: Wine's GetProcessHandleCount answers
// 0 for another process, while its SystemHandleInformation lists every handle with its owner.
long CountHandles(DWORD pid) {
  struct Entry {
    ULONG owner;
    BYTE type;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
  };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  const ULONG kSystemHandleInformation = 16;
  std::vector<char> buffer(1 << 16);
  ULONG needed = 0;
  LONG status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == static_cast<LONG>(0xC0000004)) {  // length mismatch
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) return -1;
  ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
  const Entry* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i) mine += entries[i].owner == pid;
  return mine;
}

std::string Stats(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return Fail("OpenProcess failed: " + std::to_string(GetLastError()));
  DWORD handles = 0;
  if (!GetProcessHandleCount(process, &handles)) handles = 0;
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  bool have_memory = GetProcessMemoryInfo(
      process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
  DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  DWORD user = GetGuiResources(process, GR_USEROBJECTS);
  CloseHandle(process);
  if (!have_memory) return Fail("memory counters not readable");
  return "{\"ok\":true,\"handle_count\":" + std::to_string(handles) +
         ",\"handles_in_table\":" + std::to_string(CountHandles(pid)) +
         ",\"gdi_objects\":" + std::to_string(gdi) + ",\"user_objects\":" + std::to_string(user) +
         ",\"working_set\":" + std::to_string(memory.WorkingSetSize) +
         ",\"pagefile\":" + std::to_string(memory.PagefileUsage) + "}";
}

std::string Alive(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return "{\"ok\":true,\"alive\":false}";
  bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return std::string("{\"ok\":true,\"alive\":") + (running ? "true" : "false") + "}";
}

std::vector<HANDLE> g_held;

std::string Hold(const std::string& path) {
  HANDLE file =
      CreateFileW(support::Utf16(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail("CreateFileW failed: " + std::to_string(GetLastError()));
  g_held.push_back(file);
  return "{\"ok\":true}";
}

std::string Release() {
  for (HANDLE file : g_held) CloseHandle(file);
  g_held.clear();
  return "{\"ok\":true}";
}

// The clipboard's owner: a window of its own thread, which answers the messages that the
// clipboard sends its owner (WM_DESTROYCLIPBOARD when another program empties it) while the main
// thread waits for the next command.
HWND g_clipboard_owner = nullptr;

DWORD WINAPI RunClipboardOwner(LPVOID ready) {
  g_clipboard_owner = CreateWindowExW(0, L"Static", L"probe clipboard owner", 0, 0, 0, 0, 0,
                                      HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetEvent(static_cast<HANDLE>(ready));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

HWND ClipboardOwner() {
  if (!g_clipboard_owner) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, RunClipboardOwner, ready, 0, nullptr);
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(thread);
    CloseHandle(ready);
  }
  return g_clipboard_owner;
}

// Opens the clipboard for the owner window, retrying while another program has it open.
bool OpenForWriting() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (OpenClipboard(ClipboardOwner())) return true;
    Sleep(10);
  }
  return false;
}

// Empties the clipboard and, unless `format` is 0, puts `data` (moveable memory, which the
// clipboard then owns) on it in that format.
std::string PutOnClipboard(UINT format, HGLOBAL data) {
  if (!OpenForWriting()) {
    if (data) GlobalFree(data);
    return Fail("OpenClipboard failed: " + std::to_string(GetLastError()));
  }
  std::string answer = "{\"ok\":true}";
  if (!EmptyClipboard()) {
    answer = Fail("EmptyClipboard failed: " + std::to_string(GetLastError()));
    if (data) GlobalFree(data);
  } else if (format != 0 && !SetClipboardData(format, data)) {
    answer = Fail("SetClipboardData failed: " + std::to_string(GetLastError()));
    GlobalFree(data);
  }
  CloseClipboard();
  return answer;
}

// Moveable memory holding `bytes` bytes of `source`.
HGLOBAL GlobalCopy(const void* source, size_t bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!memory) return nullptr;
  std::memcpy(GlobalLock(memory), source, bytes);
  GlobalUnlock(memory);
  return memory;
}

std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, '\t'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The files as Explorer puts them on the clipboard: a DROPFILES header, then the wide paths, each
// with its terminator, and one more terminator.
std::string ClipFiles(const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) list += support::Utf16(path) + L'\0';
  list += L'\0';
  std::vector<char> bytes(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  DROPFILES header = {};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
  HGLOBAL memory = GlobalCopy(bytes.data(), bytes.size());
  if (!memory) return Fail("GlobalAlloc failed");
  return PutOnClipboard(CF_HDROP, memory);
}

// A block in `format` exactly as given, as a program that writes its own blocks might.
std::string ClipBlock(UINT format, const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(at, 2), nullptr, 16)));
  if (bytes.empty()) return Fail("no bytes");
  HGLOBAL memory = GlobalCopy(bytes.data(), bytes.size());
  if (!memory) return Fail("GlobalAlloc failed");
  return PutOnClipboard(format, memory);
}

// The bytes of a global block as hex.
std::string HexBytes(HGLOBAL memory) {
  std::string hex;
  const SIZE_T size = GlobalSize(memory);
  if (const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory))) {
    static const char kDigits[] = "0123456789abcdef";
    for (SIZE_T at = 0; at < size; ++at) {
      hex += kDigits[bytes[at] >> 4];
      hex += kDigits[bytes[at] & 15];
    }
    GlobalUnlock(memory);
  }
  return hex;
}

std::string ClipText(const std::string& text) {
  std::wstring wide = support::Utf16(text);
  HGLOBAL memory = GlobalCopy(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  if (!memory) return Fail("GlobalAlloc failed");
  return PutOnClipboard(CF_UNICODETEXT, memory);
}

// The clipboard as a reader sees it. Opened for reading only, and closed again at once. `raw`:
// the files' block as bytes, not followed.
std::string Clipboard(bool raw) {
  HWND open_window = GetOpenClipboardWindow();
  DWORD sequence = GetClipboardSequenceNumber();
  HWND owner = GetClipboardOwner();
  bool opened = false;
  for (int attempt = 0; attempt < 200 && !opened; ++attempt) {
    opened = OpenClipboard(nullptr);
    if (!opened) Sleep(10);
  }
  if (!opened) return Fail("OpenClipboard failed: " + std::to_string(GetLastError()));
  std::string formats;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
    formats += (formats.empty() ? "" : ",") + std::to_string(format);
  std::string files;
  std::string block = "null";
  if (raw) {
    if (HGLOBAL memory = GetClipboardData(CF_HDROP)) block = Quote(HexBytes(memory));
  } else if (HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
      path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
      files += (files.empty() ? "" : ",") + Quote(support::Utf8(path));
    }
  }
  std::string text = "null";
  if (HGLOBAL memory = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* wide = static_cast<const wchar_t*>(GlobalLock(memory))) {
      text = Quote(support::Utf8(wide));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return "{\"ok\":true,\"sequence\":" + std::to_string(sequence) +
         ",\"owner_pid\":" + std::to_string(owner ? ProcessOf(owner) : 0) +
         ",\"open_window\":" + Num(open_window) + ",\"formats\":[" + formats + "],\"files\":[" +
         files + "],\"block\":" + block + ",\"text\":" + text + "}";
}

std::string ClipHold() {
  if (!OpenForWriting()) return Fail("OpenClipboard failed: " + std::to_string(GetLastError()));
  return "{\"ok\":true}";
}

std::string ClipRelease() {
  return CloseClipboard() ? "{\"ok\":true}"
                          : Fail("CloseClipboard failed: " + std::to_string(GetLastError()));
}

std::string Hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// A text property of an accessible object as JSON: "key" with its text (null when the call gave
// none) and "key_result" with the call's result.
std::string TextProperty(const std::string& key, HRESULT result, BSTR text) {
  std::string value = "null";
  if (result == S_OK && text) value = Quote(support::Utf8(std::wstring(text, SysStringLen(text))));
  if (text) SysFreeString(text);
  return "\"" + key + "\":" + value + ",\"" + key + "_result\":\"" + Hex(result) + "\"";
}

// What a screen reader learns of the field through Microsoft Active Accessibility.
std::string Accessible(HWND dialog) {
  HWND field = GetDlgItem(dialog, IDC_HASH_EDIT);
  if (!field) return NoField();
  static const HRESULT initialized = CoInitialize(nullptr);
  if (FAILED(initialized)) return Fail("CoInitialize failed: " + Hex(initialized));
  IAccessible* object = nullptr;
  // The interface's id from the header: mingw-w64's oleacc import library has a symbol
  // IID_IAccessible too, an import stub whose bytes are no GUID.
  HRESULT found =
      AccessibleObjectFromWindow(field, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&object));
  if (FAILED(found) || !object) return Fail("AccessibleObjectFromWindow failed: " + Hex(found));
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  HRESULT named = object->get_accName(self, &name);
  BSTR value = nullptr;
  HRESULT valued = object->get_accValue(self, &value);
  VARIANT role;
  VariantInit(&role);
  HRESULT roled = object->get_accRole(self, &role);
  object->Release();
  std::string out = "{\"ok\":true," + TextProperty("name", named, name) + "," +
                    TextProperty("value", valued, value) + ",\"role\":" +
                    (roled == S_OK && role.vt == VT_I4 ? std::to_string(role.lVal) : "null");
  VariantClear(&role);
  return out + "}";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::string answer;
    if (command == "list") {
      answer = List();
    } else if (command == "field") {
      answer = Field(ParseHwnd(in));
    } else if (command == "sync") {
      HWND dialog = ParseHwnd(in);
      DWORD timeout_ms = 10000;
      in >> timeout_ms;
      answer = Sync(dialog, timeout_ms);
    } else if (command == "selection") {
      HWND field = GetDlgItem(ParseHwnd(in), IDC_HASH_EDIT);
      std::pair<DWORD, DWORD> range = Selection(field);
      answer = field ? "{\"ok\":true,\"start\":" + std::to_string(range.first) +
                           ",\"end\":" + std::to_string(range.second) + "}"
                     : NoField();
    } else if (command == "geometry") {
      answer = Geometry(ParseHwnd(in));
    } else if (command == "boxes") {
      DWORD pid = 0;
      in >> pid;
      answer = Boxes(pid, ParseHwnd(in));
    } else if (command == "dismiss") {
      answer = Dismiss(ParseHwnd(in));
    } else if (command == "close") {
      answer = PostMessageW(ParseHwnd(in), WM_SYSCOMMAND, SC_CLOSE, 0) ? "{\"ok\":true}"
                                                                       : Fail("PostMessage failed");
    } else if (command == "stats" || command == "alive") {
      DWORD pid = 0;
      in >> pid;
      answer = command == "stats" ? Stats(pid) : Alive(pid);
    } else if (command == "hold") {
      std::string path;
      std::getline(in >> std::ws, path);
      answer = Hold(path);
    } else if (command == "release") {
      answer = Release();
    } else if (command == "clipfiles") {
      std::string paths;
      std::getline(in >> std::ws, paths);
      answer = ClipFiles(SplitTabs(paths));
    } else if (command == "clipblock") {
      std::string kind, hex;
      in >> kind >> hex;
      answer = kind == "files"  ? ClipBlock(CF_HDROP, hex)
               : kind == "text" ? ClipBlock(CF_UNICODETEXT, hex)
                                : Fail("clipblock takes files or text");
    } else if (command == "cliptext") {
      std::string text;
      std::getline(in >> std::ws, text);
      answer = ClipText(text);
    } else if (command == "clipempty") {
      answer = PutOnClipboard(0, nullptr);
    } else if (command == "clipboard") {
      std::string how;
      in >> how;
      answer = Clipboard(how == "raw");
    } else if (command == "cliphold") {
      answer = ClipHold();
    } else if (command == "cliprelease") {
      answer = ClipRelease();
    } else if (command == "accessible") {
      answer = Accessible(ParseHwnd(in));
    } else if (command == "quit") {
      break;
    } else {
      answer = Fail("unknown command: " + command);
    }
    std::cout << answer << std::endl;
  }
  Release();
  return 0;
}
