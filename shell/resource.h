// Resource identifiers of the program and the main dialog's caption (read by the compiler and the
// resource compiler; the tests read them from here too). The dialog's texts in English are in
// dialog_texts.inc.
#pragma once

#define IDR_MAINFRAME 128  // the icon and the paste keys
#define IDD_HASH_DIALOG 102
#define IDC_HASH_EDIT 1000
#define IDS_HASH_PLACEHOLDER 101  // the field's text before the first drop, in each language
#define ID_EDIT_PASTE 40001       // the paste keys' command: hashes the file on the clipboard

#define HASH_DIALOG_CAPTION "MD5"

// The boxes of a pasted digest compared with the field's.
#define IDS_DIGEST_MATCHES 110
#define IDS_DIGEST_DIFFERS 111
#define IDS_DIGEST_FILE_LABEL 112    // above the field's digest in the box IDS_DIGEST_DIFFERS
#define IDS_DIGEST_COPIED_LABEL 113  // above the copied digest, under the field's
#define IDS_DIGEST_MATCHES_NONE 114  // %1: how many different digests the text holds
#define IDS_DIGEST_NO_FILE_YET 115
// The same boxes for the longer digests, read from the file again: %1 names the algorithm, or
// several joined by "/".
#define IDS_DIGEST_ALGORITHM_MATCHES 117
#define IDS_DIGEST_ALGORITHM_DIFFERS 118
#define IDS_DIGEST_ALGORITHM_MATCHES_NONE 119  // %2: how many different digests were compared
#define IDS_DIGEST_NOT_CHECKED 120  // %1: the algorithm, not computed, that the copied text names
