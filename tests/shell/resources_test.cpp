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

#include "framework/text_ids.h"
#include "framework/texts.h"
#include "shell/resource.h"
#include "version.h"

namespace {

// The executables as built; Wine maps the host's root to drive Z:.
constexpr char kExe[] = "Z:" HASHDROP_EXE;
constexpr char kHashfileExe[] = "Z:" HASHFILE_EXE;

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
  // A zero-terminated UTF-16 string (ASCII only here).
  std::string String() {
    std::string s;
    for (uint16_t c = Word(); c != 0; c = Word()) s += static_cast<char>(c);
    return s;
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

TEST_F(Resources, DialogTemplateHasExactlyTheListedFields) {
  std::vector<uint8_t> bytes = Load(RT_DIALOG, MAKEINTRESOURCEA(IDD_HASH_DIALOG));
  ASSERT_FALSE(bytes.empty());
  Reader r(bytes);
  EXPECT_EQ(1, r.Word());       // version
  EXPECT_EQ(0xFFFF, r.Word());  // extended template
  EXPECT_EQ(0u, r.Dword());     // help id
  EXPECT_EQ(0x00040010u, r.Dword());
  EXPECT_EQ(0x90C800C8u, r.Dword());
  EXPECT_EQ(2, r.Word());  // controls
  EXPECT_EQ(0, r.Short());
  EXPECT_EQ(0, r.Short());
  EXPECT_EQ(256, r.Short());
  EXPECT_EQ(27, r.Short());
  EXPECT_EQ("", r.StringOrOrdinal());  // no menu
  EXPECT_EQ("", r.StringOrOrdinal());  // the standard dialog class
  EXPECT_EQ(HASH_DIALOG_CAPTION, r.String());
  EXPECT_EQ(8, r.Word());  // points
  EXPECT_EQ(0, r.Word());  // weight
  EXPECT_EQ(0, r.Byte());  // not italic
  EXPECT_EQ(1, r.Byte());  // DEFAULT_CHARSET
  EXPECT_EQ("MS Shell Dlg", r.String());

  struct Control {
    uint32_t style;
    int16_t x, y, cx, cy;
    uint32_t id;
    const char* cls;  // an ordinal of a predefined class
    const char* text;
  };
  const Control controls[] = {
      {0x50020000, 7, 9, 36, 8, 0xFFFFFFFF, "#130", "MD5 Hash:"},
      {0x50810880, 47, 7, 202, 14, IDC_HASH_EDIT, "#129", ""},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.text);
    r.AlignDword();
    EXPECT_EQ(0u, r.Dword());  // help id
    EXPECT_EQ(0u, r.Dword());  // extended style
    EXPECT_EQ(c.style, r.Dword());
    EXPECT_EQ(c.x, r.Short());
    EXPECT_EQ(c.y, r.Short());
    EXPECT_EQ(c.cx, r.Short());
    EXPECT_EQ(c.cy, r.Short());
    EXPECT_EQ(c.id, r.Dword());
    std::string cls = r.StringOrOrdinal();
    // A class by name would be as good as its ordinal.
    if (cls == "Static" || cls == "STATIC") cls = "#130";
    if (cls == "Edit" || cls == "EDIT") cls = "#129";
    EXPECT_EQ(c.cls, cls);
    EXPECT_EQ(c.text, r.StringOrOrdinal());
    EXPECT_EQ(0, r.Word());  // no creation data
  }
  EXPECT_EQ(bytes.size(), r.Position());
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

TEST_F(Resources, StringTableHoldsExactlyTheFrameworkTexts) {
  std::map<unsigned, std::string> texts;
  for (const FrameworkText& t : kFrameworkTexts) texts[t.id] = t.text;
  for (const auto& [id, text] : texts) {
    char loaded[512] = {};
    EXPECT_EQ(static_cast<int>(text.size()), LoadStringA(s_module, id, loaded, sizeof loaded))
        << id;
    EXPECT_EQ(text, loaded) << id;
  }
  // Every string of every block is one of them; there is no application title.
  std::vector<unsigned> blocks;
  EnumResourceNamesA(
      s_module, RT_STRING,
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR out) -> BOOL {
        reinterpret_cast<std::vector<unsigned>*>(out)->push_back(
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&blocks));
  ASSERT_FALSE(blocks.empty());
  size_t found = 0;
  for (unsigned block : blocks) {
    for (unsigned id = (block - 1) * 16; id < block * 16; ++id) {
      char loaded[512];
      if (LoadStringA(s_module, id, loaded, sizeof loaded) > 0) {
        EXPECT_EQ(1u, texts.count(id)) << "unexpected string " << id << ": " << loaded;
        ++found;
      }
    }
  }
  EXPECT_EQ(texts.size(), found);
  char title[256];
  EXPECT_EQ(0, LoadStringA(s_module, IDS_APP_TITLE, title, sizeof title));
}

TEST_F(Resources, ManifestAsksForUtf8PerMonitorDpiAndCommonControls6) {
  std::vector<uint8_t> bytes = Load(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(bytes.empty());
  std::string manifest(bytes.begin(), bytes.end());
  for (const char* part :
       {"<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8<",
        ">PerMonitorV2<", ">true/pm<", "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "name=\"HashDrop\" version=\"" HASHDROP_VERSION_TEXT "\""}) {
    EXPECT_NE(std::string::npos, manifest.find(part)) << part;
  }
}
