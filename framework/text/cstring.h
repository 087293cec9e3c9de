// CString: a growable narrow string in the system's ANSI code page (UTF-8 here). Every
// allocation that fails raises the one CMemoryException.
#pragma once

#include <cstddef>

class CString {
 public:
  CString();
  CString(const char* text);  // null is taken as ""
  CString(const CString& other);
  CString(CString&& other) noexcept;
  ~CString();

  CString& operator=(const char* text);
  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;

  CString& operator+=(const char* text);
  CString& operator+=(const CString& other);
  CString& operator+=(char c);

  // printf-style formatting; Format replaces the content, AppendFormat appends to it.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Replaces the content with text `id` of the program's string table (in the user's language on
  // Windows); false, leaving the content as it was, when there is no such text.
  // (Not named LoadString, which windows.h makes a macro.)
  bool LoadText(unsigned id);

  int GetLength() const;  // in bytes, without the terminator
  bool IsEmpty() const;
  void Empty();
  const char* GetString() const;  // never null
  operator const char*() const { return GetString(); }

  // Room for at least `min_length` bytes plus a terminator to write into directly;
  // ReleaseBuffer then fixes the length (-1: up to the first NUL).
  char* GetBuffer(int min_length);
  void ReleaseBuffer(int new_length = -1);

  friend bool operator==(const CString& a, const CString& b);
  friend bool operator==(const CString& a, const char* b);

 private:
  void Reserve(std::size_t capacity);  // keeps the content; raises on failure
  char* m_pszData;                     // null while empty and unallocated
  std::size_t m_nLength;
  std::size_t m_nCapacity;
};

// Test seam: the allocator behind every CString. Tests install one that fails to make memory
// run out on demand; nullptr restores the default. Returns the previous one. An allocator
// returns memory that std::free releases, or null for out of memory.
using CStringAllocator = void* (*)(std::size_t size);
CStringAllocator SetCStringAllocator(CStringAllocator allocator);
