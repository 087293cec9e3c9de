// The digests in copied text: a table of texts as people copy them and what is found in each, the
// part of a line shown beside a digest, what the field's digest makes of them, and the field's
// own text read back.
#include "filedigest/digest_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hex.h"

namespace {

using support::Pairs;
using support::Upper;

// The digests of "" and "abc", and a third one.
const std::u16string kEmpty = u"d41d8cd98f00b204e9800998ecf8427e";
const std::u16string kAbc = u"900150983cd24fb0d6963f7d28e17f72";
const std::u16string kOther = u"0cc175b9c0f1b6a831c399e269772661";
// The SHA-256 of "", whose first half is no MD5.
const std::u16string kSha256 = u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Cuts each unit down to one char, which keeps the text right for ASCII alone, such as hex digits
// and their 0x.
std::string Narrow(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

DigestsInText Find(const std::u16string& text) {
  return FindDigestsInText(text.data(), text.size());
}

// The hex comes out in lower case, so a digest copied in upper case is compared with the same
// expected string as one in lower case.
std::vector<std::string> FoundHex(const DigestsInText& found) {
  std::vector<std::string> hex;
  for (const DigestInText& d : found.digests) hex.push_back(support::Hex(d.bytes));
  return hex;
}

// line_start counts UTF-16 units from the start of the whole text, so `text` must be the one that
// was searched.
std::u16string ShownLine(const std::u16string& text, const DigestInText& found) {
  return text.substr(found.line_start, found.line_length);
}

// A digest is one run of 32 digits, or 16 pairs joined by the same single separator, a space or a
// colon. What is joined to the pairs in the same way counts with them: in "10:15 d4 1d ..." the 15
// is a 17th spaced pair and nothing is found. In "12 d4:1d:..." a space stands before pairs joined
// by colons, so the 12 stays out.
TEST(FindDigestsInText, TextsAsPeopleCopyThem) {
  const std::string e = Narrow(kEmpty), a = Narrow(kAbc), o = Narrow(kOther);
  const struct {
    const char* name;
    // The row with a NUL builds it as a string of one unit, because a literal would end there.
    // Find passes the full size, so the search itself has to stop at the NUL.
    std::u16string text;
    // In the order of the text, with repeats kept. Two digests may share a pair: where a colon and
    // more pairs follow the spaced ones, the final 72 of kAbc ends the first digest and begins the
    // second, hence "72" + e.substr(2).
    std::vector<std::string> digests;
  } cases[] = {
      {"bare", kEmpty, {e}},
      {"upper case", Upper(kEmpty), {e}},
      {"0x", u"0x" + kAbc, {a}},
      {"0X, upper case", u"0X" + Upper(kAbc), {a}},
      {"the field's own text", u"0x" + Upper(kEmpty), {e}},
      {"a label before", u"MD5: " + kEmpty, {e}},
      {"a label with spaces", u"MD5 checksum = " + kEmpty + u"\n", {e}},
      {"md5sum's text form", kEmpty + u"  ubuntu-24.04-desktop-amd64.iso\n", {e}},
      {"md5sum's binary form", kEmpty + u" *image.iso", {e}},
      {"the tagged form", u"MD5 (image.iso) = " + kAbc, {a}},
      {"a name and a size around",
       u"image-2.1.iso (734003200 bytes)\tMD5 " + kEmpty + u", 700 MB",
       {e}},
      {"in brackets", u"(" + kAbc + u")", {a}},
      {"glued to an underscore", u"file_" + kAbc + u".bin", {a}},
      {"a label in Japanese", u"MD5ハッシュ値：" + kEmpty + u"。", {e}},
      {"certutil's spaced pairs",
       u"MD5 hash of file image.iso:\r\n" + Pairs(kEmpty, u' ') +
           u"\r\nCertUtil: -hashfile command completed successfully.\r\n",
       {e}},
      {"spaced pairs, upper case", Upper(Pairs(kAbc, u' ')), {a}},
      {"pairs with colons", u"MD5 Fingerprint=" + Upper(Pairs(kAbc, u':')), {a}},
      {"pairs with two spaces", Pairs(kEmpty, u' ').insert(2, u" "), {}},
      {"pairs with spaces and colons", Pairs(kEmpty, u' ').replace(5, 1, u":"), {}},
      {"pairs with dashes", Pairs(kEmpty, u'-'), {}},
      {"a two-letter word before spaced pairs", u"The MD5 is " + Pairs(kEmpty, u' '), {e}},
      {"colon pairs after a date", u"2024-01-05 " + Pairs(kEmpty, u':'), {e}},
      {"colon pairs after a two-digit size", u"Size: 12 " + Pairs(kEmpty, u':'), {e}},
      {"spaced pairs after a time: 17 of them", u"10:15 " + Pairs(kEmpty, u' '), {}},
      {"spaced pairs then colon pairs, each a digest",
       Pairs(kAbc, u' ') + u":" + Pairs(kEmpty, u':').substr(3),
       {a, "72" + e.substr(2)}},
      {"15 spaced pairs", Pairs(kEmpty.substr(0, 30), u' '), {}},
      {"17 spaced pairs", Pairs(kEmpty + u"00", u' '), {}},
      {"a pair glued to the pairs", Pairs(kEmpty, u' ') + u"0", {}},
      {"a SHA-256: its first half is no MD5", kSha256, {}},
      {"a SHA-256 beside an MD5", kSha256 + u"\n" + kEmpty, {e}},
      {"a SHA-1", u"SHA1: da39a3ee5e6b4b0d3255bfef95601890afd80709", {}},
      {"a SHA-224", u"d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f", {}},
      {"a SHA-512 and a SHA-1",
       u"0x" + kSha256 + kSha256 + u" da39a3ee5e6b4b0d3255bfef95601890afd80709",
       {}},
      {"certutil's SHA-256", Pairs(kSha256, u' '), {}},
      {"a run of 48 digits", kEmpty + kEmpty.substr(0, 16), {}},
      {"31 digits", kEmpty.substr(1), {}},
      {"33 digits", kEmpty + u"0", {}},
      {"glued to letters before", u"abc" + kEmpty, {}},
      {"glued to a letter after", kEmpty + u"g", {}},
      {"0x glued to a letter", u"a0x" + kEmpty, {}},
      {"0x with 31 digits", u"0x" + kEmpty.substr(1), {}},
      {"x alone before", u"x" + kEmpty, {}},
      {"several on several lines",
       kAbc + u"  a.txt\n" + kEmpty + u"  empty.txt\n" + kOther + u"  o.txt\n",
       {a, e, o}},
      {"several on one line", kAbc + u"," + kEmpty + u";" + kAbc, {a, e, a}},
      {"CR LF line ends", kAbc + u"\r\n" + kEmpty + u"\r\n", {a, e}},
      {"CR line ends", kAbc + u"\r" + kEmpty, {a, e}},
      {"Unicode line separators",
       kAbc + u"\u2028" + kEmpty + u"\u2029" + kOther + u"\u0085",
       {a, e, o}},
      {"a byte order mark", u"\uFEFF" + kEmpty, {e}},
      {"ends at the first NUL", kAbc + std::u16string(1, u'\0') + kEmpty, {a}},
      {"empty", u"", {}},
      {"no digest", u"Checksums are published on the download page.", {}},
      {"a path", u"Z:\\home\\user\\image 2.1.iso", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DigestsInText found = Find(c.text);
    EXPECT_EQ(c.digests, FoundHex(found));
  }
}

TEST(FindDigestsInText, StopsAtTheLengthGiven) {
  const std::u16string text = kAbc + u"\n" + kEmpty;
  // 33 units are the 32 digits of kAbc and the newline. The second digest lies right behind that
  // end in the same buffer and must not be read.
  EXPECT_EQ(std::vector<std::string>{Narrow(kAbc)}, FoundHex(FindDigestsInText(text.data(), 33)));
  // Cut inside the second digest: 31 of its digits are no digest.
  EXPECT_EQ(std::vector<std::string>{Narrow(kAbc)},
            FoundHex(FindDigestsInText(text.data(), text.size() - 1)));
}

// Beside CR LF, the separators U+2028, \v, \f and U+0085 end a line here, so "tab" and "page" are
// lines of their own without a digest. The byte order mark, the tab and the wide space U+3000 are
// trimmed like plain spaces.
TEST(FindDigestsInText, EachDigestShowsItsLineTrimmed) {
  const std::u16string text = u"\uFEFF  MD5: " + kAbc + u"\t \r\n\r\n" + u"\u3000second " + kEmpty +
                              u" *e.bin\u2028" + Pairs(kOther, u' ') + u" \vtab\v" + kAbc +
                              u"\fpage\f" + kEmpty + u"\u0085";
  const DigestsInText found = Find(text);
  const std::u16string lines[] = {u"MD5: " + kAbc, u"second " + kEmpty + u" *e.bin",
                                  Pairs(kOther, u' '), kAbc, kEmpty};
  // An ASSERT, since the loop below indexes five digests.
  ASSERT_EQ(5u, found.digests.size());
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(lines[i], ShownLine(text, found.digests[i])) << i;
    // Trimmed blanks do not count as a cut; the flags tell of text left out because the line is
    // too long.
    EXPECT_FALSE(found.digests[i].cut_before) << i;
    EXPECT_FALSE(found.digests[i].cut_after) << i;
  }
}

TEST(FindDigestsInText, OfALongLineTheDigestAndWhatIsAroundItShow) {
  // Neither character is a hex digit or a blank, so the filler cannot join the digest and nothing
  // of it is trimmed away.
  const std::u16string before(500, u'-'), after(500, u'+');
  const struct {
    const char* name;
    std::u16string line;
    // Which ends of the line are left out. The last row has 32 + 1 + 167 = 200 units and must be
    // shown whole; one digest near an end leaves that end uncut.
    bool cut_before, cut_after;
  } cases[] = {
      {"in the middle", before + u" " + kAbc + u" " + after, true, true},
      {"at the start", u"0x" + kAbc + u" " + after, false, true},
      {"near the start", u"abc.iso " + kAbc + u" " + after, false, true},
      {"at the end", before + u" " + Pairs(kAbc, u':'), true, false},
      {"200 units exactly", kAbc + u" " + std::u16string(167, u'+'), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines around it make line_start differ from 0 and would show up in `shown` if the part
    // reached past its own line.
    const std::u16string text = u"first line\n" + c.line + u"\nlast line";
    const DigestsInText found = Find(text);
    ASSERT_EQ(1u, found.digests.size());
    const DigestInText& d = found.digests[0];
    const std::u16string shown = ShownLine(text, d);
    EXPECT_EQ(std::min<std::size_t>(kShownLineUnits, c.line.size()), shown.size());
    EXPECT_NE(std::u16string::npos, c.line.find(shown)) << "a part of the line";
    // The digest has to be there in full, in either of the two spellings that the rows use.
    const bool holds_digest = shown.find(kAbc) != std::u16string::npos ||
                              shown.find(Pairs(kAbc, u':')) != std::u16string::npos;
    EXPECT_TRUE(holds_digest);
    EXPECT_EQ(c.cut_before, d.cut_before);
    EXPECT_EQ(c.cut_after, d.cut_after);
  }
  // As much of the line before the digest as after it.
  const std::u16string text = before + u" " + kAbc + u" " + after;
  // Copied out, because the list it comes from is gone at the end of this statement. at(0) throws
  // if nothing was found.
  const DigestInText d = Find(text).digests.at(0);
  const std::size_t at = text.find(kAbc);
  // `head` is the number of units shown before the digest, `tail` the number after its 32 digits.
  const std::size_t head = at - d.line_start, tail = d.line_start + d.line_length - at - 32;
  // The smaller is taken from the larger, since an unsigned difference below zero would wrap
  // round. One unit is allowed for an odd number that cannot be halved.
  EXPECT_LE(head > tail ? head - tail : tail - head, 1u);
}

TEST(FindDigestsInText, ALongLineIsCutBetweenCharacters) {
  // U+1F600 is two units: at either end of the part shown, never one of them alone.
  const std::u16string emoji = u"\U0001F600";
  for (std::size_t shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    std::u16string text = std::u16string(shift, u'.');
    // 120 characters are 240 units on each side of the digest, more than the part shown can hold,
    // so both of its ends fall among the pairs.
    for (int i = 0; i < 120; ++i) text += emoji;
    text += u" " + kEmpty + u" ";
    for (int i = 0; i < 120; ++i) text += emoji;
    const DigestInText d = Find(text).digests.at(0);
    const std::u16string shown = ShownLine(text, d);
    ASSERT_FALSE(shown.empty());
    // A low surrogate in front would mean that its high half was cut off; a high one at the end,
    // that its low half was.
    EXPECT_FALSE(shown.front() >= 0xDC00 && shown.front() <= 0xDFFF) << "a low surrogate first";
    EXPECT_FALSE(shown.back() >= 0xD800 && shown.back() <= 0xDBFF) << "a high surrogate last";
    EXPECT_LE(shown.size(), kShownLineUnits);
    // Each end may give up one unit to keep a pair whole, so the part shown is at most two units
    // short of the limit.
    EXPECT_GE(shown.size(), kShownLineUnits - 2);
    EXPECT_NE(std::u16string::npos, shown.find(kEmpty));
  }
}

TEST(FindDigestsInText, AListOfAHundredThousandDigests) {
  std::u16string text;
  for (int i = 0; i < 100000; ++i) {
    // Even positions hold kEmpty and odd ones kAbc, and the file's digit is the last digit of i.
    // That is why entry 99998 is kEmpty and the line of 99999 ends in file9.bin, without its CR
    // LF.
    text += (i % 2 ? kAbc : kEmpty) + u"  file" + std::u16string(1, u'0' + i % 10) + u".bin\r\n";
  }
  const DigestsInText found = Find(text);
  ASSERT_EQ(100000u, found.digests.size());
  EXPECT_EQ(Narrow(kEmpty), support::Hex(found.digests[99998].bytes));
  EXPECT_EQ(kAbc + u"  file9.bin", ShownLine(text, found.digests[99999]));
}

// The field's form is 0x and 32 upper-case digits. Parsing and FormatDigestText have to undo each
// other exactly, so the text is checked in both directions.
TEST(ParseDigestText, ReadsTheFieldsOwnTextBack) {
  for (const std::u16string& digits : {kEmpty, kAbc, kOther}) {
    Digest digest = {};
    ASSERT_TRUE(ParseDigestText(Narrow(u"0x" + Upper(digits)).c_str(), &digest));
    EXPECT_EQ(Narrow(digits), support::Hex(digest));
    EXPECT_EQ(Narrow(u"0x" + Upper(digits)), FormatDigestText(digest).GetString());
  }
}

// Far stricter than the search in copied text, which takes lower case, 0X and bare digits: here a
// changed case, a blank at either end or a digit too few or too many is refused. The row of \xC3
// bytes has the right length, but its chars are negative where char is signed.
TEST(ParseDigestText, RejectsEveryOtherText) {
  const std::string upper = Narrow(Upper(kEmpty));
  for (const std::string& text :
       {std::string(""), std::string("<Drop File For Hash>"), "0x" + Narrow(kEmpty), "0X" + upper,
        upper, "0x" + upper.substr(1), "0x" + upper + "0", " 0x" + upper, "0x" + upper + " ",
        "0x" + upper.substr(0, 31) + "G", std::string("0x") + std::string(32, '\xC3')}) {
    // The first byte is set to 1 as a mark. The digits of kEmpty begin with d4, so a parser that
    // stored bytes before it found the fault would overwrite the mark.
    Digest digest = {1};
    EXPECT_FALSE(ParseDigestText(text.c_str(), &digest)) << text;
    EXPECT_EQ(1, digest[0]) << "left alone";
  }
}

}  // namespace
