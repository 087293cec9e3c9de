// The unnamed file's text in a run whose language writes it apart at a sentence's start: the
// program's own resources, the user's language German (the test runs under LANG=de_DE.UTF-8).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "framework/text/exceptions.h"
#include "framework/text/resource_language_win.h"

namespace {

TEST(UnnamedFile, TakesTheSentenceStartFormWhereTheTemplateBeginsWithIt) {
  ASSERT_EQ(LANG_GERMAN, PRIMARYLANGID(AfxGetResourceLanguage()))
      << "expected a run in German (LANG=de_DE.UTF-8)";
  const struct {
    FileErrorCause cause;
    const char* text;
  } cases[] = {
      {FileErrorCause::NotFound, "(Unbenannt) wurde nicht gefunden."},
      {FileErrorCause::BadPath, "(Unbenannt) enthält einen ungültigen Pfad."},
      {FileErrorCause::AccessDenied, "Der Zugriff auf eine unbenannte Datei wurde verweigert."},
      {FileErrorCause::EndOfFile,
       "Es wurde versucht, auf eine unbenannte Datei über das Dateiende hinaus zuzugreifen."},
  };
  for (const auto& c : cases) {
    CFileException error(c.cause, 0, "");
    char text[512];
    ASSERT_TRUE(error.GetErrorMessage(text, sizeof text));
    EXPECT_EQ(std::string(c.text), text);
  }
}

}  // namespace
