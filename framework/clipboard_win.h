// Reading the clipboard without trusting it: another program's block is copied into memory of
// our own while the clipboard is open, and only that copy is ever read.
#pragma once

#include <windows.h>

#include <vector>

// Copies the clipboard's block in `format` (its whole GlobalSize) into `bytes`, holding the
// clipboard open only for the copy. False, with `bytes` empty, when the clipboard has no such
// block or another program holds it open: nothing to paste, for now. The clipboard is closed
// again on every path, a failed allocation (std::bad_alloc, which leaves) included.
bool CopyClipboardBlock(HWND owner, UINT format, std::vector<unsigned char>* bytes);
