// LineReader over real files, and over a source that delivers its bytes in pieces of every size
// (as a pipe may): every line whole, however long, and a read error after the lines before it.
#include "hashfile/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

// A text given `piece` bytes at most a read, then `error` (0: its end).
struct Pieces {
  std::string text;
  std::size_t piece;
  int error = 0;
  std::size_t at = 0;
};

int ReadPieces(InputFile file, void* buffer, std::size_t size, std::size_t* count) {
  auto* pieces = reinterpret_cast<Pieces*>(file);
  const std::size_t n = std::min({size, pieces->piece, pieces->text.size() - pieces->at});
  if (n == 0 && pieces->error != 0) return pieces->error;
  std::memcpy(buffer, pieces->text.data() + pieces->at, n);
  pieces->at += n;
  *count = n;
  return 0;
}

// A line as the tests write it: a long run of one byte as "<byte> x <count>", so that a
// failure shows in a few characters.
std::string Shown(const std::string& line) {
  if (line.size() > 64 && line.find_first_not_of(line[0]) == std::string::npos) {
    return line.substr(0, 1) + " x " + std::to_string(line.size());
  }
  return line;
}

std::vector<std::string> AllLines(LineReader* reader) {
  std::vector<std::string> lines;
  char* line;
  std::size_t length;
  while (reader->Next(&line, &length)) {
    line[length] = '\0';  // the byte after the line is writable
    lines.push_back(Shown(std::string(line, length)));
  }
  return lines;
}

TEST(LineReader, LinesWholeWhateverThePiecesAndTheirLength) {
  // Longer than the first buffer, and than twice it: the buffer grows to the line.
  const std::string long_line(100 * 1024, 'x');
  const std::string longer = std::string(300 * 1024, 'y');
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {long_line + "\nnext\n", {Shown(long_line), "next"}},
      {long_line, {Shown(long_line)}},
      {longer + "\n\nlast", {Shown(longer), "", "last"}},
      {"a\n" + long_line + "\n" + longer + "\nb", {"a", Shown(long_line), Shown(longer), "b"}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096},
                              std::size_t{64 * 1024}, std::size_t{1 << 20}}) {
      if (piece < 4096 && c.text.size() > 200 * 1024) continue;  // minutes for no more insight
      Pieces pieces{c.text, piece};
      LineReader reader(reinterpret_cast<InputFile>(&pieces), ReadPieces);
      EXPECT_EQ(c.lines, AllLines(&reader))
          << "pieces of " << piece << ", text of " << c.text.size() << " bytes";
      EXPECT_EQ(0, reader.Error());
    }
  }
}

TEST(LineReader, AListOnDiskLineByLine) {
  scratch::Folder folder;
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; i < 20000; ++i) {
    want.push_back(std::to_string(i) + std::string(i % 97, '-'));
    text += want.back() + "\n";
  }
  const std::string path = folder.Path("list.md5");
  scratch::WriteBytes(path, text);
  InputFile file;
  ASSERT_EQ(0, OpenInput(path.c_str(), false, &file));
  LineReader reader(file);
  EXPECT_EQ(want, AllLines(&reader));
  EXPECT_EQ(0, reader.Error());
  CloseInput(file);
}

TEST(LineReader, AReadErrorComesAfterTheLinesBeforeIt) {
  Pieces pieces{"a\nb\nunfinished", 3, EIO};
  LineReader reader(reinterpret_cast<InputFile>(&pieces), ReadPieces);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), AllLines(&reader));
  EXPECT_EQ(EIO, reader.Error());
}

}  // namespace
