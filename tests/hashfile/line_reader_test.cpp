// LineReader over real files, and over a source that delivers its bytes in pieces of every size
// (as a pipe may): every line whole, the long ones cut at the bound and passed over to their end.
#include "filedigest/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "framework/file.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"

namespace {

// A text given `piece` bytes at most a read.
struct Pieces {
  std::string text;
  std::size_t piece;
  std::size_t at = 0;
};

unsigned ReadPieces(void* source, void* buffer, unsigned count) {
  auto* pieces = static_cast<Pieces*>(source);
  const std::size_t n =
      std::min({static_cast<std::size_t>(count), pieces->piece, pieces->text.size() - pieces->at});
  std::memcpy(buffer, pieces->text.data() + pieces->at, n);
  pieces->at += n;
  return static_cast<unsigned>(n);
}

unsigned ReadFile(void* file, void* buffer, unsigned count) {
  return static_cast<CFile*>(file)->Read(buffer, count);
}

// A line as the tests write it: a long run of one byte as "<byte> x <count>", so that a
// failure shows in a few characters.
std::string Shown(const std::string& line) {
  if (line.size() > 64 && line.find_first_not_of(line[0]) == std::string::npos) {
    return line.substr(0, 1) + " x " + std::to_string(line.size());
  }
  return line;
}

// Every line of `reader` as shown, a cut one marked with a "<cut>" after it.
std::vector<std::string> AllLines(LineReader* reader) {
  std::vector<std::string> lines;
  char* line;
  std::size_t length;
  bool cut;
  while (reader->Next(&line, &length, &cut)) {
    line[length] = '\0';  // the byte after the line is writable
    lines.push_back(Shown(std::string(line, length)));
    if (cut) lines.back() += "<cut>";
  }
  return lines;
}

constexpr std::size_t kMax = LineReader::kMaxLineBytes;

TEST(LineReader, LinesWholeWhateverThePieces) {
  const std::string longest(kMax, 'x');
  const std::string longer = std::string(kMax, 'y') + "zzz";
  const std::string shown_longest = Shown(longest);
  const std::string shown_cut = Shown(std::string(kMax, 'y')) + "<cut>";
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
      {longest + "\nnext\n", {shown_longest, "next"}},
      {longest, {shown_longest}},
      {longer + "\nnext\n", {shown_cut, "next"}},
      {longer, {shown_cut}},
      {longer + longer + "\n\nlast", {shown_cut, "", "last"}},
      {"a\n" + longest + "\n" + longer + "\nb", {"a", shown_longest, shown_cut, "b"}},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, kMax, 4 * kMax}) {
      Pieces pieces{c.text, piece};
      LineReader reader(ReadPieces, &pieces);
      EXPECT_EQ(c.lines, AllLines(&reader))
          << "pieces of " << piece << ", text of " << c.text.size() << " bytes";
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
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite |
                                          CFile::modeNoTruncate | CFile::typeBinary));
  LineReader reader(ReadFile, &file);
  EXPECT_EQ(want, AllLines(&reader));
}

unsigned ReadFailing(void* /*source*/, void* /*buffer*/, unsigned /*count*/) {
  AfxThrowFileException(FileErrorCause::HardwareIo, 0, "list.md5");
}

TEST(LineReader, AReadErrorReachesTheCaller) {
  LineReader reader(ReadFailing, nullptr);
  const support::RaisedFileError raised = support::CatchFileError([&] { AllLines(&reader); });
  EXPECT_TRUE(raised.raised);
  EXPECT_EQ(FileErrorCause::HardwareIo, raised.cause);
}

}  // namespace
