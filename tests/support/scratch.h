// Test helpers: a scratch folder per test under the current folder, and real files in it,
// written through the platform's own narrow API so names outside ASCII reach the disk as
// UTF-8 on both platforms.
#pragma once

#include <string>

namespace scratch {

constexpr char kSep =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// The process's current folder, without a trailing separator.
std::string CurrentFolder();

// A fresh, empty folder named after the running test, as a path relative to the current
// folder; removed by the Folder's destructor.
class Folder {
 public:
  Folder();
  ~Folder();
  const std::string& Relative() const { return m_relative; }
  std::string Full() const { return CurrentFolder() + kSep + m_relative; }
  // `name` inside the folder, relative to the current folder.
  std::string Path(const std::string& name) const { return m_relative + kSep + name; }
  // `name` inside the folder as a full path: the name a file error or a drop carries.
  std::string FullPath(const std::string& name) const { return Full() + kSep + name; }

 private:
  std::string m_relative;
};

// These name exactly the file given, whatever its name or length: on Windows a name such as
// "nul.txt" or "nul." is a file here, never a device, and only "." and ".." are resolved (as
// text). Paths are relative to the current folder or absolute.

// Whether anything (a file, a folder, a dangling link) has that name.
bool Exists(const std::string& path);
// Creates or replaces the file `path` with exactly `bytes`; raises std::runtime_error.
void WriteBytes(const std::string& path, const std::string& bytes);
// Creates the folder `path`; raises std::runtime_error.
void MakeFolder(const std::string& path);

// The deterministic content the known digests are taken over: byte i is (131 i + i / 1024)
// modulo 256.
std::string PatternBytes(std::size_t size);

}  // namespace scratch
