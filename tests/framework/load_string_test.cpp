// The framework's texts as the running program gets them: from the string table compiled
// into the program on Windows, from the built-in table elsewhere.
#include "framework/load_string.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/text_ids.h"

namespace {

TEST(LoadFrameworkString, EveryTextLoads) {
  const struct {
    unsigned id;
    const char* text;
  } texts[] = {
      {IDS_UNNAMED_FILE, "an unnamed file"},
      {IDS_OUT_OF_MEMORY, "Out of memory."},
      {IDS_INTERNAL_ERROR, "Internal application error."},
      {IDS_COMMAND_FAILED, "Command failed."},
      {IDS_NOT_SUPPORTED, "An unsupported operation was attempted."},
      {61856, "No error occurred."},
      {61857, "An unknown error occurred while accessing %1."},
      {61858, "%1 was not found."},
      {61859, "%1 contains an invalid path."},
      {61860, "%1 could not be opened because there are too many open files."},
      {61861, "Access to %1 was denied."},
      {61862, "An invalid file handle was associated with %1."},
      {61863, "%1 could not be removed because it is the current directory."},
      {61864, "%1 could not be created because the directory is full."},
      {61865, "Seek failed on %1"},
      {61866, "A hardware I/O error was reported while accessing %1."},
      {61867, "A sharing violation occurred while accessing %1."},
      {61868, "A locking violation occurred while accessing %1."},
      {61869, "Disk full while accessing %1."},
      {61870, "An attempt was made to access %1 past its end."},
  };
  for (const auto& t : texts) {
    char buffer[256] = "junk";
    EXPECT_EQ(static_cast<int>(std::strlen(t.text)),
              LoadFrameworkString(t.id, buffer, sizeof buffer))
        << t.id;
    EXPECT_STREQ(t.text, buffer) << t.id;
  }
}

TEST(LoadFrameworkString, UnknownIdGivesNothingAndLongTextsAreCut) {
  char buffer[16] = "junk";
  EXPECT_EQ(0, LoadFrameworkString(61871, buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0, LoadFrameworkString(1, buffer, sizeof buffer));
  EXPECT_EQ(15, LoadFrameworkString(IDS_INTERNAL_ERROR, buffer, sizeof buffer));
  EXPECT_STREQ("Internal applic", buffer);
}

}  // namespace
