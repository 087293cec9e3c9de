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

// The boxes of a pasted digest compared with the field's, and their English texts.
#define IDS_DIGEST_MATCHES 110
#define IDS_DIGEST_DIFFERS 111
#define IDS_DIGEST_FILE_LABEL 112    // above the field's digest in the box IDS_DIGEST_DIFFERS
#define IDS_DIGEST_COPIED_LABEL 113  // above the copied digest, under the field's
#define IDS_DIGEST_MATCHES_NONE 114  // %1: how many different digests the text holds
#define IDS_DIGEST_NO_FILE_YET 115
#define IDS_DIGEST_NOT_MD5 116  // %1: how many hexadecimal digits the copied digest has
// The same boxes for the longer digests, read from the file again: %1 names the algorithm.
#define IDS_DIGEST_ALGORITHM_MATCHES 117
#define IDS_DIGEST_ALGORITHM_DIFFERS 118
#define IDS_DIGEST_ALGORITHM_MATCHES_NONE 119  // %2: how many different digests were compared
#define IDS_DIGEST_NOT_CHECKED 120  // %1: the algorithm that the copied digest's line names

// One line each: the tests and res/translations.py read them line by line.
// clang-format off
#define DIGEST_MATCHES_TEXT "The file's digest matches the copied one."
#define DIGEST_DIFFERS_TEXT "The file's digest does not match the copied one."
#define DIGEST_FILE_LABEL_TEXT "File:"
#define DIGEST_COPIED_LABEL_TEXT "Copied:"
#define DIGEST_MATCHES_NONE_TEXT "The file's digest matches none of the %1 copied digests."
#define DIGEST_NO_FILE_YET_TEXT "Drop or paste the file first, then paste its digest to compare."
#define DIGEST_NOT_MD5_TEXT "The copied digest has %1 hexadecimal digits: it is not an MD5 digest, which has 32."
#define DIGEST_ALGORITHM_MATCHES_TEXT "The file's %1 digest matches the copied one."
#define DIGEST_ALGORITHM_DIFFERS_TEXT "The file's %1 digest does not match the copied one."
#define DIGEST_ALGORITHM_MATCHES_NONE_TEXT "The file's %1 digest matches none of the %2 copied digests."
#define DIGEST_NOT_CHECKED_TEXT "The copied digest's algorithm is %1. HashDrop checks MD5, SHA-1, SHA-256, SHA-384 and SHA-512 digests."
// clang-format on
