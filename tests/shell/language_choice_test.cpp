// The run's language, chosen on HashDrop.exe's own resources for a display language and a narrow
// code page set apart, as on a Windows before 10 version 1903 whose display language is not the
// language for non-Unicode programs: the user's language where the code page holds all of its
// texts, English otherwise.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "framework/text/resource_language_win.h"
#include "tests/shell/language_resources.h"

namespace {

constexpr char kExe[] = "Z:" HASHDROP_EXE;

constexpr LANGID Neutral(WORD primary) { return MAKELANGID(primary, SUBLANG_NEUTRAL); }

// A user's display language on a code page, and the language that the run should be in.
struct Choice {
  const char* what;
  LANGID user;
  UINT code_page;
  LANGID expected;
};

void ExpectChoices(HMODULE module, const std::vector<Choice>& choices) {
  for (const Choice& c : choices) {
    const LANGID got = ChooseResourceLanguage(module, c.user, c.code_page);
    EXPECT_EQ(c.expected, got) << c.what << ": expected " << LanguageName(c.expected) << ", got "
                               << LanguageName(got);
  }
}

TEST(ChooseResourceLanguage, TheUsersLanguageWhereTheCodePageHoldsItEnglishElsewhere) {
  HMODULE module = LoadLibraryExA(kExe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, module) << kExe;
  ExpectChoices(
      module,
      {
          {"Russian on 1251", 0x0419, 1251, Neutral(LANG_RUSSIAN)},
          {"Russian on 1252", 0x0419, 1252, kEnglishLanguage},
          {"Russian on UTF-8", 0x0419, CP_UTF8, Neutral(LANG_RUSSIAN)},
          {"Polish on 1250", 0x0415, 1250, Neutral(LANG_POLISH)},
          {"Polish on 1252", 0x0415, 1252, kEnglishLanguage},  // best fit would drop the accents
          {"German on 1252", 0x0407, 1252, Neutral(LANG_GERMAN)},
          {"Austrian German on 1252", 0x0C07, 1252, Neutral(LANG_GERMAN)},
          {"German on 1251", 0x0407, 1251, kEnglishLanguage},
          {"Turkish on 1254", 0x041F, 1254, Neutral(LANG_TURKISH)},
          {"Turkish on 1252", 0x041F, 1252, kEnglishLanguage},
          {"Japanese on 932", 0x0411, 932, Neutral(LANG_JAPANESE)},
          {"Japanese on 1252", 0x0411, 1252, kEnglishLanguage},
          {"Portuguese (Portugal) on 1252", 0x0816, 1252, 0x0816},
          {"Portuguese (Brazil) on 1252", 0x0416, 1252, Neutral(LANG_PORTUGUESE)},
          // Hong Kong and Macau read Traditional Chinese, which Big5 (950) holds; Singapore reads
          // Simplified, which Big5 does not.
          {"Chinese (Taiwan) on 950", 0x0404, 950, 0x0404},
          {"Chinese (Hong Kong) on 950", 0x0C04, 950, 0x0C04},
          {"Chinese (Macau) on 950", 0x1404, 950, 0x1404},
          {"Chinese (Hong Kong) on UTF-8", 0x0C04, CP_UTF8, 0x0C04},
          {"Chinese (PRC) on 936", 0x0804, 936, Neutral(LANG_CHINESE)},
          {"Chinese (Singapore) on 936", 0x1004, 936, Neutral(LANG_CHINESE)},
          {"Chinese (PRC) on 950", 0x0804, 950, kEnglishLanguage},
          {"Korean on 949", 0x0412, 949, Neutral(LANG_KOREAN)},
          {"Finnish on 1252", 0x040B, 1252, kEnglishLanguage},  // no Finnish texts
          {"English (UK) on 1252", 0x0809, 1252, kEnglishLanguage},
          {"English on 1251", 0x0409, 1251, kEnglishLanguage},
      });
  FreeLibrary(module);
}

// This test program's own resources (language_choice_test.rc): a language is refused for a
// character that the code page lacks in its dialog's caption or controls as in its texts, in
// the plain template as in the extended one.
TEST(ChooseResourceLanguage, EveryTextOfTheDialogCountsAsWellAsTheStringTable) {
  HMODULE module = GetModuleHandleW(nullptr);
  ExpectChoices(
      module,
      {
          {"Welsh label on 1252", Neutral(LANG_WELSH), 1252, kEnglishLanguage},
          {"Welsh label on UTF-8", Neutral(LANG_WELSH), CP_UTF8, Neutral(LANG_WELSH)},
          {"Icelandic plain label on 1252", Neutral(LANG_ICELANDIC), 1252, kEnglishLanguage},
          {"Icelandic plain label on UTF-8", Neutral(LANG_ICELANDIC), CP_UTF8,
           Neutral(LANG_ICELANDIC)},
          {"Faroese on 1252", Neutral(LANG_FAEROESE), 1252, Neutral(LANG_FAEROESE)},
          {"Faroese on 1251", Neutral(LANG_FAEROESE), 1251, kEnglishLanguage},
          {"Breton text on 1252", Neutral(LANG_BRETON), 1252, kEnglishLanguage},
          {"Breton text on UTF-8", Neutral(LANG_BRETON), CP_UTF8, Neutral(LANG_BRETON)},
      });
}

}  // namespace
