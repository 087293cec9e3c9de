// Resource identifiers of the program, and the main dialog's two fixed texts (read by the
// compiler and the resource compiler; the end-to-end tests read them from here too).
#pragma once

#define IDR_MAINFRAME 128
#define IDD_HASH_DIALOG 102
#define IDC_HASH_EDIT 1000

#define HASH_DIALOG_CAPTION "MD5"
#define HASH_PLACEHOLDER_TEXT "<Drop File For Hash>"  // the field's text before the first drop
