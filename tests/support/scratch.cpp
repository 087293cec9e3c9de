// The scratch folder and the file helpers over the platform's own calls.
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace scratch {

std::string CurrentFolder() {
  char buffer[4096];
#ifdef _WIN32
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) throw std::runtime_error("GetCurrentDirectoryA");
#else
  if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd");
#endif
  return buffer;
}

namespace {

#ifdef _WIN32
// `full` without its "." and ".." components, resolved as text as Windows does.
std::string WithoutDotComponents(const std::string& full) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = full.find('\\', start);
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (parts.size() > 1) parts.pop_back();  // never the drive
    } else if (part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "\\") + part;
  return joined;
}

// `path` in the "\\?\" form, which names exactly the file given, "." and ".." resolved: no
// device names, trailing dots and spaces kept, no length limit. Made by joining text, so that a
// device name never reaches a full-path call.
std::wstring Literal(const std::string& path) {
  const bool absolute = path.size() > 2 && path[1] == ':' && path[2] == '\\';
  const std::string full = WithoutDotComponents(absolute ? path : CurrentFolder() + '\\' + path);
  std::wstring wide(full.size() + 1, L'\0');
  int n =
      MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (n <= 0) throw std::runtime_error("MultiByteToWideChar " + path);
  wide.resize(static_cast<std::size_t>(n - 1));
  return L"\\\\?\\" + wide;
}
#endif

#ifdef _WIN32
// Removes the folder `literal` ("\\?\" form) and what it holds. Made by hand: the standard
// library's removal goes through calls that stop at MAX_PATH.
void RemoveTree(const std::wstring& literal) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((literal + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = literal + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(literal.c_str());
}
#endif

// Removes the folder and what it holds, if it is there.
void RemoveAll(const std::string& path) {
#ifdef _WIN32
  RemoveTree(Literal(path));
#else
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
#endif
}

}  // namespace

Folder::Folder() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  m_relative = std::string("scratch-") + info->test_suite_name() + "-" + info->name();
  for (char& c : m_relative) {
    if (c == '/') c = '_';
  }
  RemoveAll(m_relative);
  MakeFolder(m_relative);
}

Folder::~Folder() { RemoveAll(m_relative); }

bool Exists(const std::string& path) {
#ifdef _WIN32
  return GetFileAttributesW(Literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
#endif
}

void WriteBytes(const std::string& path, const std::string& bytes) {
#ifdef _WIN32
  HANDLE h = CreateFileW(Literal(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileA " + path);
  DWORD written = 0;
  BOOL ok = bytes.empty() ||
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  if (!ok || written != bytes.size()) throw std::runtime_error("WriteFile " + path);
#else
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("open " + path);
  ssize_t written = bytes.empty() ? 0 : write(fd, bytes.data(), bytes.size());
  close(fd);
  if (written != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("write " + path);
#endif
}

void MakeFolder(const std::string& path) {
#ifdef _WIN32
  if (!CreateDirectoryW(Literal(path).c_str(), nullptr)) throw std::runtime_error("mkdir " + path);
#else
  if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + path);
#endif
}

std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 1024) & 0xFF);
  return bytes;
}

}  // namespace scratch
