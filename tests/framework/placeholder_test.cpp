// AfxFormatString1: a text of the string table with its "%1" filled whole. (The shortening of a
// long value in a short buffer is the file errors' and is tested there.)
#include "framework/text/placeholder.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/text/text_ids.h"

namespace {

TEST(AfxFormatString1, FillsEveryPlaceholderWithTheWholeValue) {
  const struct {
    unsigned id;
    std::string value;
    std::string text;
  } cases[] = {
      {IDS_FILE_ERROR_FIRST + 2, "3", "3 was not found."},
      {IDS_FILE_ERROR_FIRST + 5, "100% %s %1", "Access to 100% %s %1 was denied."},
      {IDS_FILE_ERROR_FIRST + 2, "", " was not found."},
      // Longer than any buffer that a text is loaded into: never shortened here.
      {IDS_FILE_ERROR_FIRST + 2, std::string(700, 'a') + "\xE6\x97\xA5",
       std::string(700, 'a') + "\xE6\x97\xA5 was not found."},
      {IDS_OUT_OF_MEMORY, "unused", "Out of memory."},
  };
  for (const auto& c : cases) {
    CString text("before");
    EXPECT_TRUE(AfxFormatString1(text, c.id, c.value.c_str())) << c.id;
    EXPECT_EQ(c.text, text.GetString());
  }
}

TEST(AfxFormatString1, AMissingTextLeavesTheStringAlone) {
  CString text("before");
  EXPECT_FALSE(AfxFormatString1(text, 1, "value"));
  EXPECT_STREQ("before", text.GetString());
}

}  // namespace
