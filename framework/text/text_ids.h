// Identifiers of the framework's own texts in the string table. Plain macros, because the
// resource compiler reads this file too.
#pragma once

#define IDS_APP_TITLE 57344     // when present, names the application instead of the executable
#define IDS_UNNAMED_FILE 61446  // replaces "%1" when a file error has no name
#define IDS_UNNAMED_FILE_START 61447  // the same where "%1" begins the text: a sentence's start
#define IDS_OUT_OF_MEMORY 61475
#define IDS_INTERNAL_ERROR 61704  // fallback for an error without a text of its own
#define IDS_COMMAND_FAILED 61705  // fallback for a failed command not sent by a control
#define IDS_NOT_SUPPORTED 61706
#define IDS_FILE_ERROR_FIRST 61856  // file error templates: this id + FileErrorCause value
