// Resource identifiers of the program (read by the compiler and the resource compiler).
#pragma once

#define IDR_MAINFRAME 128
#define IDD_HASH_DIALOG 102
#define IDC_HASH_EDIT 1000
