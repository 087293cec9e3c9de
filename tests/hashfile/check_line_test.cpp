// ParseCheckLine over a table of lines in every form md5sum --check reads, and in forms it
// refuses, and b2sum's lines of many lengths; what each case expects was seen from md5sum 9.1
// and b2sum 9.1 on the same line.
#include "hashfile/check_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kAbc[] = "900150983cd24fb0d6963f7d28e17f72";  // the MD5 of "abc"

// A digest of the bytes listed.
SumDigest Bytes(std::initializer_list<unsigned char> bytes) {
  SumDigest digest;
  for (unsigned char byte : bytes) digest.bytes[digest.size++] = byte;
  return digest;
}

const SumDigest kAbcDigest = Bytes({0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96,
                                    0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72});

struct Parsed {
  CheckLineKind kind;
  std::string name;
  SumDigest digest{};
};

Parsed Parse(std::string line, CheckLineForms* forms,
             const DigestAlgorithm& algorithm = Md5Algorithm()) {
  line.push_back('\0');  // the writable byte after the line
  CheckEntry entry{};
  Parsed parsed{ParseCheckLine(line.data(), line.size() - 1, algorithm, forms, &entry), ""};
  if (parsed.kind == CheckLineKind::kEntry) {
    parsed.name = entry.name;
    parsed.digest = entry.digest;
  }
  return parsed;
}

std::string Abc(const std::string& before, const std::string& after) {
  return before + kAbc + after;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

const CheckLineKind kEntry = CheckLineKind::kEntry;
const CheckLineKind kImproper = CheckLineKind::kImproper;
const CheckLineKind kSkipped = CheckLineKind::kSkipped;

TEST(ParseCheckLine, EachLineOnItsOwn) {
  using std::string;
  const struct {
    string line;
    CheckLineKind kind;
    string name;
  } cases[] = {
      // The text and binary forms, either case, blanks before.
      {Abc("", "  a.txt"), kEntry, "a.txt"},
      {Abc("", " *a.txt"), kEntry, "a.txt"},
      {Upper(kAbc) + "  a", kEntry, "a"},
      {Abc("  \t", "  a"), kEntry, "a"},
      {Abc("", "\t a"), kEntry, "a"},
      {Abc("", "  name with  spaces "), kEntry, "name with  spaces "},
      {Abc("", "  a\r"), kEntry, "a"},
      {Abc("", "  a\r\r"), kEntry, "a\r"},
      {Abc("", "  "), kEntry, " "},  // md5sum reads a one-blank name there
      {Abc("", " *"), kEntry, "*"},
      {Abc("", " "), kImproper, ""},
      {Abc("", "a"), kImproper, ""},
      {Abc("", "0  a"), kImproper, ""},
      {string(kAbc).substr(1) + "  a", kImproper, ""},
      {"g" + string(kAbc).substr(1) + "  a", kImproper, ""},
      {Abc("\xEF\xBB\xBF", "  a"), kImproper, ""},  // the mark is the caller's to skip
      {Abc("", "  a") + string(1, '\0') + "b", kEntry, "a"},
      // Escaped names.
      {Abc("\\", "  back\\\\slash\\nnew\\rline"), kEntry, "back\\slash\nnew\rline"},
      {Abc(" \\", "  a"), kEntry, "a"},
      {Abc("\\", "  a\\tb"), kImproper, ""},
      {Abc("\\", "  a\\"), kImproper, ""},
      {Abc("\\", "  a") + string(1, '\0'), kImproper, ""},
      {Abc("\\\\", "  a"), kImproper, ""},
      {Abc("\\ ", "  a"), kImproper, ""},
      {Abc("", "  back\\slash"), kEntry, "back\\slash"},
      // The tagged form.
      {Abc("MD5 (a.txt) = ", ""), kEntry, "a.txt"},
      {Abc("MD5(a)=", ""), kEntry, "a"},
      {Abc("MD5 (a) =\t", "\r"), kEntry, "a"},
      {Abc("MD5 (a)) = ", ""), kEntry, "a)"},
      {Abc("MD5 () = ", ""), kEntry, ""},
      {Abc("MD5 (a b (c)) = ", ""), kEntry, "a b (c)"},
      {Abc("\\MD5 (new\\nline) = ", ""), kEntry, "new\nline"},
      {Abc("\\MD5 (a\\\\) = ", ""), kEntry, "a\\"},
      {Abc("MD5 (a\\\\) = ", ""), kEntry, "a\\\\"},
      {Abc("MD5 (a) = ", " "), kImproper, ""},
      {Abc("MD5 (a) = ", "0"), kImproper, ""},
      {Abc("MD5  (a) = ", ""), kImproper, ""},
      // Blanks before "=" are any number of spaces and tabs; after "MD5", one space or none.
      {Abc("MD5 (a.iso)  = ", ""), kEntry, "a.iso"},
      {Abc("MD5 (a)\t= ", ""), kEntry, "a"},
      {Abc("MD5 (a) \t = ", ""), kEntry, "a"},
      {Abc("MD5 (a) =  ", ""), kEntry, "a"},
      {Abc("MD5\t(a) = ", ""), kImproper, ""},
      {Abc("\tMD5 (a) = ", ""), kEntry, "a"},
      {Abc("md5 (a) = ", ""), kImproper, ""},
      {Abc("MD5 (a = ", ""), kImproper, ""},
      {Abc("MD5 (a) ", ""), kImproper, ""},
      {"MD5 (", kImproper, ""},
      {"MD5", kImproper, ""},
      // Comments and empty lines are not counted; blanks alone are a line.
      {"", kSkipped, ""},
      {"\r", kSkipped, ""},
      {"# a comment", kSkipped, ""},
      {Abc("#", "  a"), kSkipped, ""},
      {" # indented", kImproper, ""},
      {"  ", kImproper, ""},
      {"\\", kImproper, ""},
  };
  for (const auto& c : cases) {
    CheckLineForms forms;
    const Parsed parsed = Parse(c.line, &forms);
    EXPECT_EQ(c.kind, parsed.kind) << "[" << c.line << "]";
    if (c.kind == kEntry && parsed.kind == kEntry) {
      EXPECT_EQ(c.name, parsed.name) << "[" << c.line << "]";
      EXPECT_EQ(kAbcDigest, parsed.digest) << "[" << c.line << "]";
    }
  }
}

TEST(ParseCheckLine, DigitsInEitherCaseAreTheSameDigest) {
  CheckLineForms forms;
  const Parsed lower = Parse("0123456789abcdef0123456789ABCDEF  a", &forms);
  const SumDigest want = Bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45,
                                0x67, 0x89, 0xab, 0xcd, 0xef});
  ASSERT_EQ(kEntry, lower.kind);
  EXPECT_EQ(want, lower.digest);
}

// The reversed form ("<digest> <name>") and the text form cannot mix in one run: the first
// line that takes either decides how the others are read, across lists too.
TEST(ParseCheckLine, TheFirstFormDecidesTheRest) {
  const struct {
    std::string first;
    std::string second;
    CheckLineKind second_kind;
    std::string second_name;
  } cases[] = {
      {Abc("", " a"), Abc("", "  b"), kEntry, " b"},
      {Abc("", " a"), Abc("", " *b"), kEntry, "*b"},
      {Abc("", "\ta"), Abc("", " b"), kEntry, "b"},
      {Abc("", "  a"), Abc("", " b"), kImproper, ""},
      {Abc("", " *a"), Abc("", " b"), kImproper, ""},
      // Lines that fail, or the tagged form, decide nothing.
      {std::string(32, 'z') + " a", Abc("", "  b"), kEntry, "b"},
      {std::string(32, 'z') + "  a", Abc("", " b"), kEntry, "b"},
      {Abc("MD5 (a) = ", ""), Abc("", " b"), kEntry, "b"},
  };
  for (const auto& c : cases) {
    CheckLineForms forms;
    Parse(c.first, &forms);
    const Parsed second = Parse(c.second, &forms);
    EXPECT_EQ(c.second_kind, second.kind) << "[" << c.first << "] then [" << c.second << "]";
    if (second.kind == kEntry) {
      EXPECT_EQ(c.second_name, second.name) << "[" << c.second << "]";
    }
  }
}

// Each algorithm's lines: its own tag and its digest's length only (sha256sum refuses MD5's
// lines, md5sum SHA256's tag).
TEST(ParseCheckLine, EachAlgorithmReadsItsOwnLinesOnly) {
  const DigestAlgorithm& sha256 = *FindCksumAlgorithm("sha256");
  const std::string digest(64, 'a');
  const struct {
    std::string line;
    const DigestAlgorithm* algorithm;
    CheckLineKind kind;
  } cases[] = {
      {digest + "  a", &sha256, kEntry},
      {"SHA256 (a) = " + digest, &sha256, kEntry},
      {"SHA256(a) = " + digest, &sha256, kEntry},
      {"SHA2561 (a) = " + digest, &sha256, kImproper},
      {"SHA256 (a) = " + digest.substr(1), &sha256, kImproper},
      {Abc("", "  a"), &sha256, kImproper},
      {Abc("MD5 (a) = ", ""), &sha256, kImproper},
      {"SHA256 (a) = " + digest, &Md5Algorithm(), kImproper},
      {digest + "  a", &Md5Algorithm(), kImproper},
  };
  for (const auto& c : cases) {
    CheckLineForms forms;
    EXPECT_EQ(c.kind, Parse(c.line, &forms, *c.algorithm).kind)
        << "[" << c.line << "] as " << c.algorithm->name;
  }
}

// An algorithm of many lengths (BLAKE2b, when the table has it), read as b2sum 9.1 reads it: the
// untagged line's length is its run of digits, the tagged one's "-BITS" in any base strtoumax
// reads, the byte after the tag passed over.
TEST(ParseCheckLine, ManyLengthsAsB2sumReadsThem) {
  const DigestAlgorithm* blake2b = FindCksumAlgorithm("blake2b");
  if (blake2b == nullptr || !HasManyLengths(*blake2b)) GTEST_SKIP() << "no BLAKE2b row";
  const std::string d = "ae1e";
  const std::string full(128, 'b');
  const struct {
    std::string line;
    CheckLineKind kind;
    std::size_t bytes;
  } cases[] = {
      {"BLAKE2b-16 (b) = " + d, kEntry, 2},
      {"BLAKE2b-16(b) = " + d, kEntry, 2},
      {"BLAKE2b-16  (b) = " + d, kImproper, 0},
      {"BLAKE2b (b) = " + full, kEntry, 64},
      {"BLAKE2b(b) = " + full, kEntry, 64},
      {"BLAKE2b  (b) = " + full, kEntry, 64},
      {"BLAKE2bX(b) = " + full, kEntry, 64},
      {"BLAKE2b-016 (b) = " + d, kImproper, 0},
      {"BLAKE2b-0x10 (b) = " + d, kEntry, 2},
      {"BLAKE2b- 16 (b) = " + d, kEntry, 2},
      {"BLAKE2b-+16 (b) = " + d, kEntry, 2},
      {"BLAKE2b--16 (b) = " + d, kImproper, 0},
      {"BLAKE2b-16x(b) = " + d, kImproper, 0},
      {"BLAKE2b-0 (b) = " + d, kImproper, 0},
      {"BLAKE2b-520 (b) = " + d, kImproper, 0},
      {"BLAKE2b-512 (b) = " + full, kEntry, 64},
      {"BLAKE2b-12 (b) = " + d, kImproper, 0},
      {"BLAKE2b-16 (b) = " + d + "0", kImproper, 0},
      {"\\BLAKE2b-16 (b) = " + d, kEntry, 2},
      {"BLAKE2B-16 (b) = " + d, kImproper, 0},
      {"BLAKE2b", kImproper, 0},
      {d + "  b", kEntry, 2},
      {d + " b", kEntry, 2},
      {d + "0  b", kImproper, 0},
      {full + "  b", kEntry, 64},
      {full + "00  b", kImproper, 0},
      {"ab  b", kEntry, 1},
      {"a  b", kImproper, 0},
      {"ab b", kEntry, 1},
  };
  for (const auto& c : cases) {
    CheckLineForms forms;
    const Parsed parsed = Parse(c.line, &forms, *blake2b);
    EXPECT_EQ(c.kind, parsed.kind) << "[" << c.line << "]";
    if (parsed.kind == kEntry && c.kind == kEntry) {
      EXPECT_EQ(c.bytes, parsed.digest.size) << "[" << c.line << "]";
      EXPECT_EQ("b", parsed.name) << "[" << c.line << "]";
    }
  }
}

}  // namespace
