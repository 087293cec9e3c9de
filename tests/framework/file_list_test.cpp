// The file list of a DROPFILES block, read as bytes that another program wrote: well-formed lists
// in both forms, and blocks that must be refused before anything follows them.
#include "framework/files/file_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void PutUint32(std::vector<unsigned char>* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A header whose list starts at `offset`, in the form `wide` says, followed by `list` as given.
std::vector<unsigned char> Block(std::uint32_t offset, std::uint32_t wide, const std::string& list,
                                 std::size_t padding = 0) {
  std::vector<unsigned char> bytes(kFileListHeaderBytes + padding);
  PutUint32(&bytes, kFileListOffsetAt, offset);
  PutUint32(&bytes, kFileListWideAt, wide);
  bytes.insert(bytes.end(), list.begin(), list.end());
  return bytes;
}

// `block` with its point (x, y) set: header fields that are not zero.
std::vector<unsigned char> WithPoint(std::vector<unsigned char> block, std::uint32_t x,
                                     std::uint32_t y) {
  PutUint32(&block, 4, x);
  PutUint32(&block, 8, y);
  return block;
}

// `text` (ASCII, with \0 for terminators) as UTF-16 little-endian bytes.
std::string Wide(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += std::string(1, c) + '\0';
  return bytes;
}

constexpr std::uint32_t kAfterHeader = kFileListHeaderBytes;

TEST(FindFirstListedPath, FindsTheFirstPathOfAWellFormedList) {
  const struct {
    const char* what;
    std::vector<unsigned char> block;
    ListedPath expected;
  } cases[] = {
      {"one wide path",
       Block(kAfterHeader, 1, Wide(std::string("C:\\a.txt\0\0", 10))),
       {true, 20, 8}},
      {"several wide paths: the first",
       Block(kAfterHeader, 1, Wide(std::string("ab\0cde\0\0", 8))),
       {true, 20, 2}},
      {"a narrow (ANSI) list",
       Block(kAfterHeader, 0, std::string("C:\\b\0Z:\\c\0\0", 11)),
       {false, 20, 4}},
      {"any non-zero flag is wide",
       Block(kAfterHeader, 0x100, Wide(std::string("x\0\0", 3))),
       {true, 20, 1}},
      // Read as 24 bits, this flag would be 0: narrow.
      {"a flag set only in its high byte is wide",
       Block(kAfterHeader, 0x01000000u, Wide(std::string("x\0\0", 3))),
       {true, 20, 1}},
      {"a list after padding", Block(24, 1, Wide(std::string("xy\0\0", 4)), 4), {true, 24, 2}},
      {"a wide list at an odd offset",
       Block(21, 1, Wide(std::string("xyz\0\0", 5)), 1),
       {true, 21, 3}},
      // U+0100 and U+6100 hold a zero byte: only a whole zero unit ends a wide path.
      {"zero bytes inside wide characters",
       Block(kAfterHeader, 1, std::string("\x00\x01\x00\x61\0\0\0\0", 8)),
       {true, 20, 2}},
      {"bytes after the list's end",
       Block(kAfterHeader, 0, std::string("p\0\0junk", 7)),
       {false, 20, 1}},
  };
  for (const auto& c : cases) {
    ListedPath got = {!c.expected.wide, 0, 0};
    ASSERT_TRUE(FindFirstListedPath(c.block.data(), c.block.size(), &got)) << c.what;
    EXPECT_EQ(c.expected.wide, got.wide) << c.what;
    EXPECT_EQ(c.expected.offset, got.offset) << c.what;
    EXPECT_EQ(c.expected.length, got.length) << c.what;
  }
}

TEST(FindFirstListedPath, RefusesABlockThatDoesNotHoldItsWholeList) {
  const std::string wide_list = Wide(std::string("C:\\a\0\0", 6));
  std::vector<unsigned char> header_short = Block(kAfterHeader, 1, "");
  header_short.resize(kFileListHeaderBytes - 1);
  const struct {
    const char* what;
    std::vector<unsigned char> block;
  } cases[] = {
      {"no bytes", {}},
      {"shorter than a header", header_short},
      {"a header alone", Block(kAfterHeader, 1, "")},
      {"the offset just past the block", Block(kAfterHeader + 13, 1, wide_list)},
      {"the offset at the block's end", Block(kAfterHeader + 12, 1, wide_list)},
      {"the offset far past the block", Block(0xFFFFFFF0u, 1, wide_list)},
      // Read as 16 bits, this offset would be 20: all 32 bits count.
      {"an offset past the block in its high bytes", Block(0x10014u, 1, wide_list)},
      // Read as 24 bits, this offset would be 20.
      {"an offset past the block in its top byte", Block(0x01000014u, 1, wide_list)},
      // The point's fields read as the list "A", "B", then the flag's zeros would end it.
      {"the list inside the header", WithPoint(Block(4, 1, wide_list), 'A', 'B')},
      {"an offset of 0", Block(0, 0, "a\0\0")},
      {"a wide path without a terminator", Block(kAfterHeader, 1, Wide("C:\\abc"))},
      {"a wide path without the list's terminator",
       Block(kAfterHeader, 1, Wide(std::string("C:\\abc\0", 7)))},
      {"several wide paths without the list's terminator",
       Block(kAfterHeader, 1, Wide(std::string("a\0b\0", 4)))},
      {"a narrow path without a terminator", Block(kAfterHeader, 0, "C:\\abc")},
      {"a narrow path without the list's terminator",
       Block(kAfterHeader, 0, std::string("C:\\abc\0", 7))},
      // Zero bytes across two wide characters, and half a unit at the end, end nothing.
      {"zero bytes across wide characters", Block(kAfterHeader, 1, std::string("a\0\0b", 4))},
      {"a half unit of zero at the end", Block(kAfterHeader, 1, std::string("a\0\0\0\0", 5), 0)},
      {"a narrow list read as wide", Block(kAfterHeader, 1, std::string("ab\0c\0", 5))},
      {"an empty wide list", Block(kAfterHeader, 1, Wide(std::string("\0", 1)))},
      {"an empty narrow list", Block(kAfterHeader, 0, std::string("\0\0", 2))},
  };
  for (const auto& c : cases) {
    ListedPath got = {false, 7, 7};
    EXPECT_FALSE(FindFirstListedPath(c.block.data(), c.block.size(), &got)) << c.what;
  }
}

}  // namespace
