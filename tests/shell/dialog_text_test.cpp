// The dialog's texts as DialogText gives them in a run whose language is German: from the German
// string table, not the English of dialog_texts.inc, each placeholder filled whole.
#include "shell/dialog_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/text/resource_language_win.h"
#include "shell/dialog_texts.h"
#include "shell/resource.h"

namespace {

TEST(DialogText, LoadsTheRunsLanguageAndFillsEachPlaceholderWhole) {
  ASSERT_EQ(LANG_GERMAN, PRIMARYLANGID(AfxGetResourceLanguage()))
      << "expected a run in German (LANG=de_DE.UTF-8)";
  const std::string long_value(700, 'x');
  const struct {
    unsigned id;
    std::initializer_list<const char*> values;
    std::string expected;
  } cases[] = {
      {IDS_DIGEST_FILE_LABEL, {}, "Hash der Datei:"},
      {IDS_DIGEST_MATCHES_NONE,
       {"12"},
       "Der Hash der Datei stimmt mit keinem der 12 kopierten "
       "Hashes überein."},
      {IDS_DIGEST_ALGORITHM_MATCHES_NONE,
       {"SHA-512/SHA3-512/BLAKE2b-512", "3"},
       "Der Hash der Datei (SHA-512/SHA3-512/BLAKE2b-512) stimmt mit keinem der 3 kopierten "
       "Hashes überein."},
      // A value's own "%1" or "%2" is shown as it is, never filled.
      {IDS_DIGEST_ALGORITHM_MATCHES_NONE,
       {"%2 and %1", "3"},
       "Der Hash der Datei (%2 and %1) stimmt mit keinem der 3 kopierten Hashes überein."},
      // Longer than any buffer a text loads into: whole, not shortened in its middle.
      {IDS_DIGEST_NOT_CHECKED,
       {long_value.c_str()},
       "Der Algorithmus des kopierten Hashs ist " + long_value +
           ". HashDrop prüft Hashes der "
           "Algorithmen MD5, SHA-1, SHA-2, SHA-3, BLAKE2, BLAKE3, RIPEMD-160 und XXH128."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string text = DialogText(c.id, c.values).GetString();
    EXPECT_EQ(c.expected, text);
    EXPECT_NE(std::string(EnglishDialogText(c.id)), text) << "expected German, got English";
  }
}

}  // namespace
