// The resources compiled into HashDrop.exe, read back from the executable: the dialog
// template byte by byte, the icon group, the version resource, the string table and the
// manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/text/code_page_win.h"
#include "framework/text/text_buffers.h"
#include "framework/text/text_ids.h"
#include "framework/text/texts.h"
#include "shell/dialog_texts.h"
#include "shell/resource.h"
#include "tests/shell/language_resources.h"
#include "tests/support/utf16.h"
#include "version.h"

namespace {

// The executables as built; Wine maps the host's root to drive Z:.
constexpr char kExe[] = "Z:" HASHDROP_EXE;
constexpr char kHashfileExe[] = "Z:" HASHFILE_EXE;
constexpr char kLanguageSources[] = "Z:" HASHDROP_LANG_DIR;

class Resources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_module = LoadLibraryExA(kExe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  static void TearDownTestSuite() { FreeLibrary(s_module); }
  void SetUp() override { ASSERT_NE(nullptr, s_module) << kExe; }

  static std::vector<uint8_t> Load(const char* type, const char* name) {
    HRSRC found = FindResourceA(s_module, name, type);
    if (found == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(s_module, found)));
    return std::vector<uint8_t>(data, data + SizeofResource(s_module, found));
  }
  static inline HMODULE s_module = nullptr;
};

// Reads a resource's little-endian fields in order.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  uint16_t Word() { return Take<uint16_t>(); }
  uint32_t Dword() { return Take<uint32_t>(); }
  int16_t Short() { return Take<int16_t>(); }
  uint8_t Byte() { return Take<uint8_t>(); }
  // A zero-terminated UTF-16 string, in UTF-8.
  std::string String() {
    std::wstring s;
    for (uint16_t c = Word(); c != 0; c = Word()) s += static_cast<wchar_t>(c);
    return support::Utf8(s);
  }
  // A string or an ordinal: "" for none, "#n" for ordinal n.
  std::string StringOrOrdinal() {
    uint16_t first = Take<uint16_t>(false);
    if (first == 0xFFFF) {
      Word();
      return "#" + std::to_string(Word());
    }
    return String();
  }
  void AlignDword() { m_pos = (m_pos + 3) & ~size_t{3}; }
  size_t Position() const { return m_pos; }

 private:
  template <typename T>
  T Take(bool advance = true) {
    T value{};
    if (m_pos + sizeof(T) <= m_bytes.size())
      std::memcpy(&value, &m_bytes[m_pos], sizeof(T));
    else
      ADD_FAILURE() << "read past the resource's end";
    if (advance) m_pos += sizeof(T);
    return value;
  }
  const std::vector<uint8_t>& m_bytes;
  size_t m_pos = 0;
};

}  // namespace

namespace {

// One control of a dialog template.
struct Control {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint32_t id;
  std::string cls;  // an ordinal of a predefined class ("#130": Static, "#129": Edit)
  std::string text;
};

// A dialog template's fields, read in order; every field that cannot vary between our templates
// is checked on the way (version, help ids, no menu, the standard class, no creation data).
struct Dialog {
  uint32_t ex_style = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  uint16_t points = 0, weight = 0;
  uint8_t italic = 0, charset = 0;
  std::string font;
  std::vector<Control> controls;
};

Dialog ReadDialog(const std::vector<uint8_t>& bytes) {
  Dialog d;
  Reader r(bytes);
  EXPECT_EQ(1, r.Word());       // version
  EXPECT_EQ(0xFFFF, r.Word());  // extended template
  EXPECT_EQ(0u, r.Dword());     // help id
  d.ex_style = r.Dword();
  d.style = r.Dword();
  const uint16_t count = r.Word();
  d.x = r.Short();
  d.y = r.Short();
  d.cx = r.Short();
  d.cy = r.Short();
  EXPECT_EQ("", r.StringOrOrdinal());  // no menu
  EXPECT_EQ("", r.StringOrOrdinal());  // the standard dialog class
  d.caption = r.String();
  d.points = r.Word();
  d.weight = r.Word();
  d.italic = r.Byte();
  d.charset = r.Byte();
  d.font = r.String();
  for (uint16_t i = 0; i < count && r.Position() < bytes.size(); ++i) {
    Control c;
    r.AlignDword();
    EXPECT_EQ(0u, r.Dword());  // help id
    EXPECT_EQ(0u, r.Dword());  // extended style
    c.style = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = r.Dword();
    c.cls = r.StringOrOrdinal();
    // A class by name would be as good as its ordinal.
    if (c.cls == "Static" || c.cls == "STATIC") c.cls = "#130";
    if (c.cls == "Edit" || c.cls == "EDIT") c.cls = "#129";
    c.text = r.StringOrOrdinal();
    EXPECT_EQ(0, r.Word());  // no creation data
    d.controls.push_back(c);
  }
  EXPECT_EQ(count, d.controls.size());
  EXPECT_EQ(bytes.size(), r.Position());
  return d;
}

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

}  // namespace

TEST_F(Resources, DialogTemplateHasExactlyTheListedFields) {
  std::vector<uint8_t> bytes = DialogTemplate(s_module, kEnglish);
  ASSERT_FALSE(bytes.empty());
  Dialog d = ReadDialog(bytes);
  EXPECT_EQ(0x00040010u, d.ex_style);
  EXPECT_EQ(0x90C800C8u, d.style);
  EXPECT_EQ(0, d.x);
  EXPECT_EQ(0, d.y);
  EXPECT_EQ(256, d.cx);
  EXPECT_EQ(27, d.cy);
  EXPECT_EQ(HASH_DIALOG_CAPTION, d.caption);
  EXPECT_EQ(8, d.points);
  EXPECT_EQ(0, d.weight);
  EXPECT_EQ(0, d.italic);
  EXPECT_EQ(1, d.charset);  // DEFAULT_CHARSET
  EXPECT_EQ("MS Shell Dlg", d.font);

  // The label is 40 units wide, where "MD5 Hash:" fits in Tahoma at every scale; the field
  // follows it and keeps the window's width.
  const Control controls[] = {
      {0x50020000, 7, 9, 40, 8, 0xFFFFFFFF, "#130", "MD5 Hash:"},
      {0x50810880, 51, 7, 198, 14, IDC_HASH_EDIT, "#129", ""},
  };
  ASSERT_EQ(2u, d.controls.size());
  for (size_t i = 0; i < 2; ++i) {
    const Control& want = controls[i];
    const Control& got = d.controls[i];
    SCOPED_TRACE(want.text);
    EXPECT_EQ(want.style, got.style);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
    EXPECT_EQ(want.cx, got.cx);
    EXPECT_EQ(want.cy, got.cy);
    EXPECT_EQ(want.id, got.id);
    EXPECT_EQ(want.cls, got.cls);
    EXPECT_EQ(want.text, got.text);
  }
}

// Every translation of the dialog is the English one but for the label's text and where the row
// splits between the label and the field: same caption, size, styles, font, controls and order.
TEST_F(Resources, EveryLanguageHasTheEnglishDialogButTheLabel) {
  const std::vector<LANGID> languages = DialogLanguages(s_module);
  ASSERT_EQ(kEnglish, languages.front());
  const Dialog english = ReadDialog(DialogTemplate(s_module, kEnglish));
  ASSERT_EQ(2u, english.controls.size());
  for (LANGID language : languages) {
    SCOPED_TRACE(LanguageName(language));
    const Dialog d = ReadDialog(DialogTemplate(s_module, language));
    EXPECT_EQ(english.ex_style, d.ex_style);
    EXPECT_EQ(english.style, d.style);
    EXPECT_EQ(english.x, d.x);
    EXPECT_EQ(english.y, d.y);
    EXPECT_EQ(english.cx, d.cx);
    EXPECT_EQ(english.cy, d.cy);
    EXPECT_EQ(HASH_DIALOG_CAPTION, d.caption);
    EXPECT_EQ(english.points, d.points);
    EXPECT_EQ(english.font, d.font);
    EXPECT_EQ(english.charset, d.charset);
    ASSERT_EQ(2u, d.controls.size());
    const Control& label = d.controls[0];
    const Control& field = d.controls[1];
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(english.controls[i].style, d.controls[i].style);
      EXPECT_EQ(english.controls[i].id, d.controls[i].id);
      EXPECT_EQ(english.controls[i].cls, d.controls[i].cls);
      EXPECT_EQ(english.controls[i].y, d.controls[i].y);
      EXPECT_EQ(english.controls[i].cy, d.controls[i].cy);
    }
    EXPECT_EQ(english.controls[0].x, label.x);
    EXPECT_FALSE(label.text.empty());
    EXPECT_EQ(label.x + label.cx + 4, field.x) << "the field follows the label";
    EXPECT_EQ(english.controls[1].x + english.controls[1].cx, field.x + field.cx)
        << "the field ends where the English one does";
    EXPECT_EQ("", field.text);
    if (language != kEnglish) {
      EXPECT_NE(english.controls[0].text, label.text) << "the label is not translated";
    }
  }
}

TEST_F(Resources, IconGroupHasNineUncompressedImagesInOrder) {
  std::vector<uint8_t> bytes = Load(RT_GROUP_ICON, MAKEINTRESOURCEA(IDR_MAINFRAME));
  ASSERT_FALSE(bytes.empty());
  Reader r(bytes);
  EXPECT_EQ(0, r.Word());
  EXPECT_EQ(1, r.Word());
  ASSERT_EQ(9, r.Word());
  const int sizes[] = {48, 32, 16};
  const int depths[] = {4, 8, 24};
  for (int i = 0; i < 9; ++i) {
    int size = sizes[i % 3];
    int bits = depths[i / 3];
    SCOPED_TRACE(std::to_string(size) + " px, " + std::to_string(bits) + " bits");
    EXPECT_EQ(size, r.Byte());
    EXPECT_EQ(size, r.Byte());
    EXPECT_EQ(bits == 4 ? 16 : 0, r.Byte());
    EXPECT_EQ(0, r.Byte());
    EXPECT_EQ(1, r.Word());
    EXPECT_EQ(bits, r.Word());
    uint32_t length = r.Dword();
    uint16_t id = r.Word();
    std::vector<uint8_t> image = Load(RT_ICON, MAKEINTRESOURCEA(id));
    ASSERT_EQ(length, image.size());
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(size, header.biWidth);
    EXPECT_EQ(2 * size, header.biHeight);  // colour image and AND mask
    EXPECT_EQ(bits, header.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
    size_t palette = bits <= 8 ? (4u << bits) : 0;
    size_t colour = (size * bits + 31) / 32 * 4 * size;
    size_t mask = (size + 31) / 32 * 4 * size;
    EXPECT_EQ(sizeof header + palette + colour + mask, image.size());
  }
  // The only icon group of the executable.
  int groups = 0;
  EnumResourceNamesA(
      s_module, RT_GROUP_ICON,
      [](HMODULE, LPCSTR, LPSTR, LONG_PTR count) -> BOOL {
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&groups));
  EXPECT_EQ(1, groups);
}

namespace {

// The version resource of one program: the project's version (version.h, made from it in the
// build), as numbers and as text.
void ExpectVersion(const char* exe, const std::string& file_name) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(exe, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(exe, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const DWORD ms = MAKELONG(HASHDROP_VERSION_MINOR, HASHDROP_VERSION_MAJOR);
  const DWORD ls = MAKELONG(HASHDROP_VERSION_TWEAK, HASHDROP_VERSION_PATCH);
  EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
  EXPECT_EQ(ms, fixed->dwFileVersionMS);
  EXPECT_EQ(ls, fixed->dwFileVersionLS);
  EXPECT_EQ(ms, fixed->dwProductVersionMS);
  EXPECT_EQ(ls, fixed->dwProductVersionLS);
  EXPECT_EQ(0x3Fu, fixed->dwFileFlagsMask);
  EXPECT_EQ(0u, fixed->dwFileFlags);
  EXPECT_EQ(static_cast<DWORD>(VOS__WINDOWS32), fixed->dwFileOS);
  EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);
  EXPECT_EQ(0u, fixed->dwFileSubtype);
  EXPECT_EQ(0u, fixed->dwFileDateMS);
  EXPECT_EQ(0u, fixed->dwFileDateLS);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(4u, length);
  EXPECT_EQ(0x0409, translation[0]);
  EXPECT_EQ(1252, translation[1]);

  // The text spells the numbers.
  const std::string version =
      std::to_string(HASHDROP_VERSION_MAJOR) + "." + std::to_string(HASHDROP_VERSION_MINOR) + "." +
      std::to_string(HASHDROP_VERSION_PATCH) + "." + std::to_string(HASHDROP_VERSION_TWEAK);
  EXPECT_EQ(version, HASHDROP_VERSION_TEXT);
  const std::map<std::string, std::string> expected = {
      {"FileVersion", version},
      {"ProductVersion", version},
      {"InternalName", file_name},
      {"OriginalFilename", file_name},
  };
  for (const auto& [key, value] : expected) {
    char* text = nullptr;
    std::string path = "\\StringFileInfo\\040904E4\\" + key;
    ASSERT_TRUE(VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
        << key;
    EXPECT_EQ(value, std::string(text)) << key;
  }
  for (const char* key : {"CompanyName", "FileDescription", "ProductName", "LegalCopyright"}) {
    char* text = nullptr;
    std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    ASSERT_TRUE(VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
        << key;
    EXPECT_GT(std::strlen(text), 0u) << key;
  }
}

}  // namespace

// Both programs of the release carry the one version.
TEST(Version, NumbersAndStrings) {
  for (const auto& [exe, name] :
       {std::pair{kExe, "HashDrop.exe"}, {kHashfileExe, "hashfile.exe"}}) {
    SCOPED_TRACE(name);
    ExpectVersion(exe, name);
  }
}

namespace {

// The English texts: the framework's and the dialog's (the field's first text, the pasted
// digest's boxes).
std::map<unsigned, std::string> EnglishTexts() {
  std::map<unsigned, std::string> texts;
  for (const FrameworkText& t : kFrameworkTexts) texts[t.id] = t.text;
  for (const DialogEnglishText& t : kDialogTexts) texts[t.id] = t.text;
  return texts;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

// In English (the tests' language) the loader gives exactly the framework's texts, the field's
// first text and the pasted digest's, and the table holds nothing else.
TEST_F(Resources, StringTableHoldsExactlyTheFrameworkTextsAndTheProgramsOwn) {
  const std::map<unsigned, std::string> texts = EnglishTexts();
  for (const auto& [id, text] : texts) {
    char loaded[512] = {};
    EXPECT_EQ(static_cast<int>(text.size()), LoadStringA(s_module, id, loaded, sizeof loaded))
        << id;
    EXPECT_EQ(text, loaded) << id;
  }
  std::vector<UINT> ids = StringIdsIn(s_module, kEnglish);
  std::vector<UINT> expected;
  for (const auto& entry : texts) expected.push_back(entry.first);
  EXPECT_EQ(expected, ids);
}

// Every file of res/lang/ (UTF-8), one after the other: where each translation is written.
std::string LanguageSources() {
  std::string all;
  WIN32_FIND_DATAA found;
  const std::string folder = std::string(kLanguageSources) + "\\";
  HANDLE search = FindFirstFileA((folder + "*.rc").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return all;
  do {
    HANDLE file = CreateFileA((folder + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      all.append(buffer, read);
    }
    CloseHandle(file);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return all;
}

// Each language translates every text, keeps each "%1" and "%2" of the English text, and adds no
// application title: the boxes stay titled with the program's file name.
TEST_F(Resources, EveryLanguageTranslatesEveryTextAndKeepsItsPlaceholders) {
  const std::map<unsigned, std::string> english = EnglishTexts();
  const std::vector<UINT> english_ids = StringIdsIn(s_module, kEnglish);
  const std::vector<LANGID> languages = DialogLanguages(s_module);
  ASSERT_GT(languages.size(), 1u);
  const std::string sources = LanguageSources();
  ASSERT_FALSE(sources.empty()) << kLanguageSources;
  for (LANGID language : languages) {
    SCOPED_TRACE(LanguageName(language));
    EXPECT_EQ(english_ids, StringIdsIn(s_module, language));
    EXPECT_EQ("", StringIn(s_module, language, IDS_APP_TITLE));
    for (const auto& [id, text] : english) {
      const std::string translated = StringIn(s_module, language, id);
      SCOPED_TRACE(std::to_string(id) + ": " + translated);
      EXPECT_FALSE(translated.empty());
      EXPECT_EQ(Count(text, "%1"), Count(translated, "%1"));
      EXPECT_EQ(Count(text, "%2"), Count(translated, "%2"));
      EXPECT_EQ(0u, Count(translated, "%") - Count(translated, "%1") - Count(translated, "%2"))
          << "a stray %";
      if (language != kEnglish) {
        EXPECT_NE(text, translated) << "not translated";
        // Through the resource compiler whole and as written (it cuts a text at a byte that is
        // not UTF-8).
        EXPECT_NE(std::string::npos, sources.find("\"" + translated + "\""))
            << "expected the text as res/lang/ writes it";
      }
    }
  }
}

// Where "%1" begins a template, the unnamed file's text begins the sentence: with a capital
// letter (after an opening bracket) in every language that writes capitals. English keeps its
// one text, "an unnamed file", as it is.
TEST_F(Resources, TheUnnamedFileAtASentencesStartBeginsWithACapital) {
  for (LANGID language : DialogLanguages(s_module)) {
    const std::string plain = StringIn(s_module, language, IDS_UNNAMED_FILE);
    const std::wstring start = support::Utf16(StringIn(s_module, language, IDS_UNNAMED_FILE_START));
    SCOPED_TRACE(LanguageName(language) + ": " + support::Utf8(start));
    ASSERT_FALSE(start.empty());
    if (language == kEnglish) {
      EXPECT_EQ(plain, support::Utf8(start));
      continue;
    }
    const wchar_t letter = start[start[0] == L'(' && start.size() > 1 ? 1 : 0];
    EXPECT_FALSE(IsCharLowerW(letter)) << "expected a capital at the sentence's start";
  }
}

namespace {

// The code page that Windows gives programs where `language` is the language for non-Unicode
// programs (a neutral tag stands for the language's main region: Simplified Chinese for Chinese).
UINT OwnCodePage(LANGID language) {
  DWORD code_page = 0;
  GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT),
                 LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                 reinterpret_cast<LPWSTR>(&code_page), sizeof code_page / sizeof(WCHAR));
  return code_page;
}

// The bytes of `text` in `code_page`, without a terminator; 0 when it cannot hold it.
int NarrowBytes(const std::wstring& text, UINT code_page) {
  return WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                             nullptr, nullptr);
}

}  // namespace

// Every text of every language fits, whole and exactly, in the buffer that the framework loads it
// into: in UTF-8, and in the language's own code page, which a Windows before 10 version 1903 set
// up for that language has.
TEST_F(Resources, EveryTextFitsTheBufferThatLoadsIt) {
  for (LANGID language : DialogLanguages(s_module)) {
    const UINT own = OwnCodePage(language);
    SCOPED_TRACE(LanguageName(language) + ", code page " + std::to_string(own));
    ASSERT_NE(0u, own);
    for (UINT id : StringIdsIn(s_module, language)) {
      const std::wstring text = support::Utf16(StringIn(s_module, language, id));
      const int buffer = TextBufferBytes(id);
      for (UINT code_page : {static_cast<UINT>(CP_UTF8), own}) {
        std::vector<char> narrow(static_cast<size_t>(buffer));
        EXPECT_TRUE(
            NarrowFromWide(text.data(), text.size(), narrow.data(), narrow.size(), code_page))
            << "text " << id << " at code page " << code_page << ": expected at most " << buffer - 1
            << " bytes that the code page holds, got " << NarrowBytes(text, code_page)
            << " bytes: " << support::Utf8(text);
      }
    }
  }
}

TEST_F(Resources, ManifestAsksForUtf8PerMonitorDpiCommonControls6AndWindows7To11) {
  std::vector<uint8_t> bytes = Load(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(bytes.empty());
  std::string manifest(bytes.begin(), bytes.end());
  for (const char* part :
       {"<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<",
        ">PerMonitorV2<", ">true/pm<", "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"", "name=\"HashDrop\" version=\"" HASHDROP_VERSION_TEXT "\""}) {
    EXPECT_NE(std::string::npos, manifest.find(part)) << part;
  }
  // The Windows that the read-me names, 7 to 11, and no other.
  std::vector<std::string> supported;
  const std::string tag = "<supportedOS Id=\"";
  for (std::size_t at = manifest.find(tag); at != std::string::npos;
       at = manifest.find(tag, at + 1)) {
    supported.push_back(manifest.substr(at + tag.size(), 38));
  }
  const std::vector<std::string> seven_to_eleven = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
  EXPECT_EQ(seven_to_eleven, supported);
}
