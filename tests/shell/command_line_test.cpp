// The start path: the first non-empty argument of the program's command line, by Windows' rules.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StartPathCase {
  const wchar_t* command_line;
  const wchar_t* expected;
};

const StartPathCase kCases[] = {
    {L"HashDrop.exe", L""},
    {L"\"C:\\Program Files\\HashDrop\\HashDrop.exe\"", L""},
    {L"HashDrop.exe a.txt", L"a.txt"},
    {L"HashDrop.exe a.txt b.txt", L"a.txt"},
    {L"\"C:\\Program Files\\HashDrop\\HashDrop.exe\" \"C:\\My Files\\a b.txt\" c.txt",
     L"C:\\My Files\\a b.txt"},
    {L"HashDrop.exe \"\"", L""},
    {L"HashDrop.exe \"\" \"\" later.txt", L"later.txt"},
    {L"HashDrop.exe \" \"", L" "},   // only empty arguments are skipped
    {L"HashDrop.exe /? -x", L"/?"},  // no options: every argument is a path
    {L"HashDrop.exe \u0444\u0430\u0439\u043b.txt", L"\u0444\u0430\u0439\u043b.txt"},
    {L"HashDrop.exe \U0001D11E.txt", L"\U0001D11E.txt"},
};

TEST(FirstPathArgument, TakesTheFirstNonEmptyArgumentAfterTheProgramsName) {
  for (const StartPathCase& c : kCases) {
    EXPECT_EQ(std::wstring(c.expected), FirstPathArgument(c.command_line))
        << "command line: " << testing::PrintToString(std::wstring(c.command_line));
  }
}

}  // namespace
