// Resource identifiers of the program, the main dialog's caption and its first field text in
// English (read by the compiler and the resource compiler; the tests read them from here too).
#pragma once

#define IDR_MAINFRAME 128  // the icon and the paste keys
#define IDD_HASH_DIALOG 102
#define IDC_HASH_EDIT 1000
#define IDS_HASH_PLACEHOLDER 101  // the field's text before the first drop, in each language
#define ID_EDIT_PASTE 40001       // the paste keys' command: hashes the file on the clipboard

#define HASH_DIALOG_CAPTION "MD5"
#define HASH_PLACEHOLDER_TEXT "<Drop File For Hash>"  // IDS_HASH_PLACEHOLDER in English
