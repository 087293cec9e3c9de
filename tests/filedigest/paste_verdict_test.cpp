// The verdict on a pasted text against a real file: texts as download pages, checksum files and
// tools write them, each with the file's own digests (the reference tools compute them) and with
// one digit changed; the algorithms compared; the file read again once, by every engine, against
// the reference tools on generated files.
#include "filedigest/paste_verdict.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/hex.h"
#include "tests/support/raised.h"
#include "tests/support/scratch.h"

namespace {

using R = PasteResult;

// Each algorithm's reference: a tool that reads the file from standard input and writes the
// digest as its first word.
const std::map<std::string, std::string>& References() {
  // Built once, on the first call. The keys must be spelled exactly as the code under test shows
  // the names, because the tests look up names taken from verdicts. "openssl dgst -r" writes the
  // digest first, as the sum tools do, and b2sum's -l counts bits. An algorithm may appear in an
  // expected list without an entry here, as BLAKE2b-128 does, but then it cannot be used in a
  // placeholder.
  static const std::map<std::string, std::string> tools = {
      {"MD5", "md5sum"},
      {"SHA-1", "sha1sum"},
      {"SHA-224", "sha224sum"},
      {"SHA-256", "sha256sum"},
      {"SHA-384", "sha384sum"},
      {"SHA-512", "sha512sum"},
      {"SHA-512/224", "openssl dgst -r -sha512-224"},
      {"SHA-512/256", "openssl dgst -r -sha512-256"},
      {"SHA3-224", "openssl dgst -r -sha3-224"},
      {"SHA3-256", "openssl dgst -r -sha3-256"},
      {"SHA3-384", "openssl dgst -r -sha3-384"},
      {"SHA3-512", "openssl dgst -r -sha3-512"},
      {"BLAKE2b-160", "b2sum -l 160"},
      {"BLAKE2b-256", "b2sum -l 256"},
      {"BLAKE2b-384", "b2sum -l 384"},
      {"BLAKE2b-512", "b2sum"},
      {"BLAKE2s-256", "openssl dgst -r -blake2s256"},
      {"BLAKE3", "b3sum --no-names"},
      {"RIPEMD-160", "openssl dgst -r -ripemd160"},
      {"XXH128", "xxhsum -H2"},
  };
  return tools;
}

// `at` throws for a name without a reference, so a misspelt name stops the test. The path stands
// between single quotes in the shell command and must not contain one itself.
std::string Reference(const std::string& algorithm, const std::string& path) {
  const std::string command = References().at(algorithm) + " < '" + path + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  // If popen fails, the null pipe ends the loop before fread is reached and the result is empty. A
  // tool that is not installed also writes nothing to the pipe, so an empty result means "no
  // reference" and Expand checks for it.
  for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, n);
  }
  if (pipe) ::pclose(pipe);
  // The first word ends at a blank, tab or newline. If there is none, find_first_of gives npos and
  // substr returns the whole output.
  return out.substr(0, out.find_first_of(" \t\n"));
}

std::string Upper(std::string s) {
  // toupper takes values of unsigned char; a negative char passed on directly would be undefined
  // behaviour.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The sixth digit becomes '0', or '1' if it was '0' already, so the result is sure to differ while
// keeping its length and staying valid hex. The text must have at least six digits.
std::string Changed(std::string hex) {
  hex[5] = hex[5] == '0' ? '1' : '0';
  return hex;
}

// Groups("a1b2c3", 2, " ") gives "a1 b2 c3". substr stops at the end of the text, so a last group
// may be shorter. `digits` must not be 0, or the loop would stand still.
std::string Groups(const std::string& hex, std::size_t digits, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += digits) {
    if (i > 0) out += separator;
    out += hex.substr(i, digits);
  }
  return out;
}

// gpg --print-md: "name: " then groups of 8 uppercase digits, wrapped after the seventh onto
// lines indented under the first group (MD5 in pairs, SHA-1 in fours, with two spaces midway).
std::string Gpg(const std::string& name, const std::string& hex) {
  const std::string upper = Upper(hex);
  // The length alone picks the layout: 32 digits are split into two halves of eight pairs.
  if (hex.size() == 32) {
    return name + ": " + Groups(upper.substr(0, 16), 2, " ") + "  " +
           Groups(upper.substr(16), 2, " ");
  }
  // 40 digits become two halves of five groups of four.
  if (hex.size() == 40) {
    return name + ": " + Groups(upper.substr(0, 20), 4, " ") + "  " +
           Groups(upper.substr(20), 4, " ");
  }
  std::string out = name + ":";
  for (std::size_t i = 0; i < hex.size(); i += 8) {
    // 56 digits are seven groups of eight. A SHA-256 has 64 digits, so its eighth group starts at
    // i = 56 and goes to a second line; a SHA-512 has 128 and wraps at 56 and 112. The indent
    // covers the name and its colon, and the blank before each group does the rest.
    if (i > 0 && i % 56 == 0) out += "\n" + std::string(name.size() + 1, ' ');
    out += " " + upper.substr(i, 8);
  }
  return out;
}

std::string Base64(const std::string& hex) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  // Two digits make one byte, so the number of digits must be even.
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes are packed into 24 bits and cut into four 6-bit digits, with missing bytes
    // counted as 0. A lone 0xFF gives n = 0xFF0000, digits 63 and 48, and so "/w==".
    const unsigned n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    // '=' replaces a digit that would hold no input bits. The 64 bytes of a SHA-512 leave one byte
    // over and end in "==", while the 48 bytes of a SHA-384 divide by three and need no padding.
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// `text` with each "{ALGORITHM}" replaced by the file's digest by that algorithm (lowercase),
// "{ALGORITHM!}" by it with one digit changed, "{ALGORITHM:U}" in uppercase, "{ALGORITHM:pairs}"
// as certutil's spaced pairs, "{ALGORITHM:gpg}" as gpg --print-md writes it for a file "f.iso",
// "{ALGORITHM:b64}" in base64; "{ALGORITHM:b64!}" changed.
std::string Expand(const std::string& text, const std::string& path) {
  std::string out;
  // The header has no step: each turn either sets `at` behind the placeholder it replaced or
  // leaves the loop with the rest of the text.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    // Every '{' in a test text needs its '}', as both the key and the next start are cut from this
    // position.
    const std::size_t close = text.find('}', open);
    out += text.substr(at, open - at);
    std::string key = text.substr(open + 1, close - open - 1);
    std::string form;
    // For "{MD5:U!}" the key becomes "MD5" and the form "U!"; the mark is then taken off the form.
    // Without a colon, as in "{MD5!}", it is taken off the key.
    if (const std::size_t colon = key.find(':'); colon != std::string::npos) {
      form = key.substr(colon + 1);
      key = key.substr(0, colon);
    }
    bool changed = !key.empty() && key.back() == '!';
    if (changed) key.pop_back();
    if (!form.empty() && form.back() == '!') {
      changed = true;
      form.pop_back();
    }
    std::string hex = Reference(key, path);
    // A missing tool is reported here by name, rather than as a puzzling verdict further on.
    EXPECT_FALSE(hex.empty()) << "no reference digest for " << key;
    // The digit is changed before the form is applied, so the pairs, gpg and base64 forms are
    // well-formed spellings of another digest, not damaged text. An unknown form leaves the plain
    // lowercase digits.
    if (changed) hex = Changed(hex);
    if (form == "U") hex = Upper(hex);
    if (form == "pairs") hex = Groups(hex, 2, " ");
    if (form == "gpg") hex = Gpg("f.iso", hex);
    if (form == "b64") hex = Base64(hex);
    out += hex;
    at = close + 1;
  }
  return out;
}

// Each char becomes one UTF-16 unit without any decoding, which is right for ASCII only.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// gtest makes a new fixture for each test, so every test has its own folder and file. The
// reference MD5 is kept as bytes, since JudgePastedText takes the file's MD5 as an argument beside
// the path.
class PasteVerdictTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.Path("download.iso");
    scratch::WriteBytes(path_, scratch::PatternBytes(300001));
    md5_hex_ = Reference("MD5", path_);
    // Byte i comes from the digits at 2i and 2i + 1, so 32 digits fill the 16 bytes. If md5sum
    // gave nothing, stoi throws on the empty text and set-up ends there.
    for (std::size_t i = 0; i < md5_.size(); ++i) {
      md5_[i] = static_cast<unsigned char>(std::stoi(md5_hex_.substr(2 * i, 2), nullptr, 16));
    }
  }

  // Placeholders are filled in from the very file that is then judged, so a text without '!' holds
  // a true digest of it. Text without braces passes through Expand unchanged.
  PasteVerdict Judge(const std::string& text) {
    return JudgePastedText(Wide(Expand(text, path_)), path_.c_str(), &md5_);
  }

  scratch::Folder folder_;
  std::string path_;
  std::string md5_hex_;
  Digest md5_;
};

// The table fixes how far a name reaches and which digits count as a digest at all. Where nothing
// names the algorithm, a differing digest must list every candidate of its length; where a name
// applies, that one alone.
TEST_F(PasteVerdictTest, WhatEachCopiedTextGives) {
  // The algorithms compared for a digest of each length that no name gives.
  const std::string k128 = "MD5 / BLAKE2b-128 / XXH128";
  // These lists are compared as whole strings, so their order and separators matter too. A new
  // algorithm of one of these lengths has to be added to its list here.
  const std::string k256 = "SHA-256 / SHA-512/256 / SHA3-256 / BLAKE2b-256 / BLAKE2s-256 / BLAKE3";
  const std::string k512 = "SHA-512 / SHA3-512 / BLAKE2b-512";
  const struct {
    const char* name;
    std::string text;
    R result;
    std::string algorithms;
    // Expected true where a single result is a match by MD5 or a miss that has MD5 among its
    // candidates. The kMatchesNone rows expect false even though they list MD5.
    bool md5;
    // The index counts from 0 and includes a digest that is passed over: in the git commit row the
    // SHA-1 is number 0, and the MD5 below it is shown as number 1. The count is of different
    // digests: in "two other MD5s" the uppercase repeat adds nothing and neither does the run of
    // 33 digits, which leaves the MD5 and the SHA-1, so 2.
    std::size_t index_or_count;  // kMatch, kDiffers: the digest shown; kMatchesNone: the count
  } cases[] = {
      // MD5, as the field has it: the boxes that name no algorithm.
      {"md5sum's line", "{MD5}  download.iso\n", R::kMatch, "MD5", true, 0},
      {"md5sum's line, another digest", "{MD5!}  download.iso\n", R::kDiffers, k128, true, 0},
      {"gpg's MD5 pairs", "{MD5:gpg}", R::kMatch, "MD5", true, 0},
      {"an MD5 and a SHA-256, neither the file's", "{MD5!}  a\n{SHA-256!}  b\n", R::kMatchesNone,
       "MD5 / SHA-256 / SHA-512/256 / SHA3-256 / BLAKE2b-128 / BLAKE2b-256 / BLAKE2s-256 / BLAKE3 "
       "/ "
       "XXH128",
       false, 2},
      {"two other MD5s", "{MD5!}  a\n{MD5!}0  b\n0x{MD5:U!}\n{SHA-1!}", R::kMatchesNone,
       "MD5 / SHA-1 / BLAKE2b-128 / BLAKE2b-160 / RIPEMD-160 / XXH128", false, 2},
      // Of every other algorithm, unnamed: every one of its length.
      {"sha256sum's line", "{SHA-256}  download.iso", R::kMatch, "SHA-256", false, 0},
      {"sha256sum's line, another digest", "{SHA-256!}  download.iso", R::kDiffers, k256, false, 0},
      {"sha512sum's line, another digest", "{SHA-512!} *download.iso", R::kDiffers, k512, false, 0},
      {"sha1sum", "{SHA-1}  download.iso", R::kMatch, "SHA-1", false, 0},
      {"plain b2sum", "{BLAKE2b-512}  download.iso", R::kMatch, "BLAKE2b-512", false, 0},
      {"b2sum -l 256", "{BLAKE2b-256}  download.iso", R::kMatch, "BLAKE2b-256", false, 0},
      {"b3sum", "{BLAKE3}  download.iso", R::kMatch, "BLAKE3", false, 0},
      {"xxh128sum", "{XXH128}  download.iso", R::kMatch, "XXH128", false, 0},
      {"an unnamed SHA3-256", "{SHA3-256}", R::kMatch, "SHA3-256", false, 0},
      {"an unnamed BLAKE2s-256", "0x{BLAKE2s-256:U}", R::kMatch, "BLAKE2s-256", false, 0},
      {"an unnamed RIPEMD-160", "{RIPEMD-160}", R::kMatch, "RIPEMD-160", false, 0},
      {"an unnamed SHA-224, another digest", "{SHA-224!}", R::kDiffers,
       "SHA-224 / SHA-512/224 / SHA3-224 / BLAKE2b-224", false, 0},
      // Named on the line: that algorithm alone.
      {"cksum's tagged SHA-256", "SHA256 (download.iso) = {SHA-256!}", R::kDiffers, "SHA-256",
       false, 0},
      {"Arch's b2sums.txt", "{BLAKE2b-512}  download.iso", R::kMatch, "BLAKE2b-512", false, 0},
      {"a PKGBUILD's b2sums", "b2sums=('{BLAKE2b-512}'\n        'SKIP')", R::kMatch, "BLAKE2b-512",
       false, 0},
      {"a PKGBUILD's b2sums, another digest", "b2sums=('{BLAKE2b-512!}')", R::kDiffers,
       "BLAKE2b-512", false, 0},
      {"B2SUMS", "B2SUMS: {BLAKE2b-512!}", R::kDiffers, "BLAKE2b-512", false, 0},
      {"OpenSSL's BLAKE2B512", "BLAKE2B512(download.iso)= {BLAKE2b-512!}", R::kDiffers,
       "BLAKE2b-512", false, 0},
      {"b2sum --tag -l 256", "BLAKE2b-256 (download.iso) = {BLAKE2b-256!}", R::kDiffers,
       "BLAKE2b-256", false, 0},
      {"xxhsum's tag", "XXH128 (download.iso) = {XXH128!}", R::kDiffers, "XXH128", false, 0},
      {"b3sum's name", "BLAKE3 (b3sum): {BLAKE3!}", R::kDiffers, "BLAKE3", false, 0},
      {"OpenSSL's SHA2-512/256", "SHA2-512/256(download.iso)= {SHA-512/256}", R::kMatch,
       "SHA-512/256", false, 0},
      {"OpenSSL's SHA2-512/256, another digest", "SHA2-512/256(download.iso)= {SHA-512/256!}",
       R::kDiffers, "SHA-512/256", false, 0},
      {"OpenSSL's SHA2-224", "SHA2-224(download.iso)= {SHA-224!}", R::kDiffers, "SHA-224", false,
       0},
      {"SHA3-224", "SHA3-224: {SHA3-224}", R::kMatch, "SHA3-224", false, 0},
      {"docker's sha256:", "Digest: sha256:{SHA-256!}", R::kDiffers, "SHA-256", false, 0},
      {"a longer algorithm's name does not fit", "SHA-512: {SHA-256}", R::kMatch, "SHA-256", false,
       0},
      // Named on a line above.
      {"PowerShell's Format-List",
       "\r\nAlgorithm : RIPEMD160\r\nHash      : {RIPEMD-160:U!}\r\nPath      : "
       "C:\\Users\\me\\download.iso\r\n",
       R::kDiffers, "RIPEMD-160", false, 0},
      {"Wikipedia's name over its digest", "SHA512/256(\"\")\n0x {SHA-512/256!}", R::kDiffers,
       "SHA-512/256", false, 0},
      {"a heading over a list", "BLAKE2SUMS:\n{BLAKE2b-512!}  a.iso\n{BLAKE2b-512}  download.iso",
       R::kMatch, "BLAKE2b-512", false, 1},
      {"certutil's spaced pairs under its heading",
       "SHA256 hash of download.iso:\r\n{SHA-256:pairs!}\r\nCertUtil: -hashfile command completed "
       "successfully.\r\n",
       R::kDiffers, "SHA-256", false, 0},
      {"gpg --print-md over two lines", "{SHA-256:gpg}", R::kMatch, "SHA-256", false, 0},
      {"gpg --print-md SHA512, another digest", "{SHA-512:gpg!}", R::kDiffers, k512, false, 0},
      {"gpg --print-md SHA1", "{SHA-1:gpg}", R::kMatch, "SHA-1", false, 0},
      {"npm's integrity", "\"integrity\": \"sha512-{SHA-512:b64}\"", R::kMatch, "SHA-512", false,
       0},
      {"HTML's integrity, another digest", "integrity=\"sha384-{SHA-384:b64!}\"", R::kDiffers,
       "SHA-384", false, 0},
      // Words of file names, paths and URLs name nothing; a run in a path is no digest.
      {"a file name that begins with gost", "{SHA-256}  gost_3.0.0_windows_amd64.zip", R::kMatch,
       "SHA-256", false, 0},
      {"a file name that begins with b3sum", "{SHA-256!}  b3sum_1.5.0_amd64.deb", R::kDiffers, k256,
       false, 0},
      {"a file name that begins with crc32c", "{SHA-256!}  crc32c-1.1.2.tar.gz", R::kDiffers, k256,
       false, 0},
      {"a file name that begins with xxhash", "{SHA-256!}  xxhash-0.8.2.tar.gz", R::kDiffers, k256,
       false, 0},
      {"TigerVNC", "TigerVNC-1.13.1.exe  {SHA-256}", R::kMatch, "SHA-256", false, 0},
      {"an MD5-sized run in the URL above",
       "https://files.example.org/packages/3f/2a/0123456789abcdef0123456789abcdef/pkg.tar.gz\n"
       "sha256: {SHA-256!}",
       R::kDiffers, "SHA-256", false, 0},
      {"a .sha256 file's name names nothing", "download.iso.sha256\n{SHA-256!}", R::kDiffers, k256,
       false, 0},
      // Lines whose digests are no file's, and names of one line kept to it.
      {"a git commit id", "commit {SHA-1}\n{MD5!}  a\n{MD5!}0  b", R::kDiffers, k128, true, 1},
      {"7-Zip's data and names",
       "SHA256 for data:              {SHA-256!}\n"
       "SHA256 for data and names:    {SHA-1}{SHA-224}",
       R::kDiffers, "SHA-256", false, 0},
      {"a CRC-32 with its value is no heading", "CRC32: 1A2B3C4D\n{SHA-256}  download.iso",
       R::kMatch, "SHA-256", false, 0},
      {"a name not carried to the next line", "BLAKE3: {BLAKE3!}\n{SHA-256}  download.iso",
       R::kMatch, "SHA-256", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PasteVerdict got = Judge(c.text);
    // The enum values are compared as int so that a failure prints a readable number.
    EXPECT_EQ(static_cast<int>(c.result), static_cast<int>(got.result));
    EXPECT_EQ(c.algorithms, got.algorithms);
    EXPECT_EQ(c.md5, got.md5);
    // Only one of the two fields is looked at, depending on the expected result; the other one is
    // left unchecked.
    EXPECT_EQ(c.index_or_count, c.result == R::kMatchesNone ? got.different : got.index);
  }
}

// Each of these digests has a length that computed algorithms share, yet the name must keep it
// from being compared with them. "BLAKE2sp" must not be taken for BLAKE2s, and the 32 digits after
// "CRC32" must not be tried as an MD5. Where two such names occur, the first is the one reported.
TEST_F(PasteVerdictTest, DigestsOfAlgorithmsNotComputedAreNamed) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"GOST: 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "GOST"},
      {"SM3 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n"
       "Whirlpool 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
       "SM3"},
      {"BLAKE2sp for data: 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
       "BLAKE2sp"},
      {"CRC32: 0123456789abcdef0123456789abcdef", "CRC-32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PasteVerdict got = Judge(c.text);
    EXPECT_EQ(static_cast<int>(R::kNotChecked), static_cast<int>(got.result));
    EXPECT_STREQ(c.name, got.unchecked_name);
  }
}

TEST_F(PasteVerdictTest, NoFileYetAndNothingToCheck) {
  // The digest is a true one of a real file, so the missing path is the only reason for the
  // verdict below.
  const std::u16string digest = Wide(Expand("{SHA-256}", path_));
  EXPECT_EQ(static_cast<int>(R::kNoFileYet),
            static_cast<int>(JudgePastedText(digest, nullptr, nullptr).result));
  // Here the file is given and the text is what falls short: empty, words only, or a run of 16
  // digits, which is no digest's length.
  for (const char* text : {"", "Checksums are published on the download page.",
                           "0123456789abcdef (a 16-digit run of no common length)"}) {
    EXPECT_EQ(static_cast<int>(R::kNothing), static_cast<int>(Judge(text).result)) << text;
  }
}

TEST_F(PasteVerdictTest, TheFilesDigestsByEachAlgorithmComparedAreShown) {
  // No name is given and 128 digits fit SHA-512, SHA3-512 and BLAKE2b-512, hence three entries.
  const PasteVerdict got = Judge("{SHA-512!}");
  ASSERT_EQ(static_cast<int>(R::kDiffers), static_cast<int>(got.result));
  ASSERT_EQ(3u, got.file_digests.size());
  for (const auto& [name, bytes] : got.file_digests) {
    // What is listed must be the file's own digests, not the pasted one. Each name also serves as
    // a key into References(), so it has to be spelled the same there.
    EXPECT_EQ(Reference(name, path_), support::Hex(bytes)) << name;
  }
}

TEST(ComputeFileDigests, EveryEngineAsItsReferenceOnGeneratedFiles) {
  scratch::Folder folder;
  // The sizes are tied to kFileDigestsChunk, so they follow it if it changes: one byte over a
  // chunk, and three chunks with 17 bytes left over. 0 checks that each engine finishes without
  // ever having been given data.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{1025}, std::size_t{kFileDigestsChunk + 1},
        std::size_t{3 * kFileDigestsChunk + 17}}) {
    SCOPED_TRACE(size);
    const std::string path = folder.Path("f" + std::to_string(size));
    scratch::WriteBytes(path, scratch::PatternBytes(size));
    std::vector<DigestChoice> choices;
    std::vector<std::string> names;
    for (const DigestAlgorithm& algorithm : DigestAlgorithms()) {
      // An entry without `make` has no engine to run, so there is nothing to compare.
      if (algorithm.make == nullptr) continue;
      // An algorithm can have more than one length, so the full one and its half are both tried:
      // one of 64 bytes is also asked for 32. Where the half does not exist for it, HasLength
      // drops it below.
      for (std::size_t bytes : {algorithm.bytes, algorithm.bytes / 2}) {
        const std::string name = ShownAlgorithmName(algorithm, bytes);
        if (!HasLength(algorithm, bytes) || !References().count(name)) continue;
        // The choice points into the algorithm list, which is why the loop takes its entries by
        // reference. `choices` and `names` grow together, so the same index means the same
        // algorithm in both.
        choices.push_back({&algorithm, bytes});
        names.push_back(name);
      }
    }
    // One call computes all the digests, so an engine that disturbed another or was given the
    // wrong bytes would show here. The results are expected in the order of the choices.
    const auto digests = ComputeFileDigests(path.c_str(), choices);
    // ASSERT, because the loop below indexes `digests` by the positions of `choices`.
    ASSERT_EQ(choices.size(), digests.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
      EXPECT_EQ(Reference(names[i], path), support::Hex(digests[i])) << names[i];
    }
  }
}

TEST(ComputeFileDigests, AFileThatCannotBeReadRaisesTheDropsError) {
  scratch::Folder folder;
  // 32 is the length in bytes, which makes 256 bits.
  const DigestChoice sha256 = {FindCksumAlgorithm("sha256"), 32};
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {folder.Path("gone.iso"), folder.FullPath("gone.iso") + " was not found."},
      {folder.Relative(), "Access to " + folder.Full() + " was denied."},
  };
  // The two cases are a file that is not there and a folder in place of a file. Their texts are
  // the same as those the tests of ComputeFileDigest expect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const support::RaisedFileError raised =
        support::CatchFileError([&] { ComputeFileDigests(c.path.c_str(), {sha256}); });
    EXPECT_TRUE(raised.raised);
    EXPECT_EQ(c.text, raised.text);
    EXPECT_FALSE(scratch::Exists(folder.Path("gone.iso"))) << "created nothing";
  }
}

}  // namespace
