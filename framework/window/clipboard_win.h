// Reading another program's global block (the clipboard's, a drop's) without trusting it: the
// block is copied into memory of our own, by its GlobalSize, and only that copy is ever read.
#pragma once

#include <windows.h>

#include <vector>

// Copies the whole GlobalSize of `block` into `bytes`. False, with `bytes` empty, for a block
// that cannot be locked or holds nothing. A failed allocation raises std::bad_alloc.
bool CopyGlobalBlock(HGLOBAL block, std::vector<unsigned char>* bytes);

// Copies the clipboard's block in `format` (its whole GlobalSize) into `bytes`, holding the
// clipboard open only for the copy. False, with `bytes` empty, when the clipboard has no such
// block or another program holds it open: nothing to paste, for now. The clipboard is closed
// again on every path, a failed allocation (std::bad_alloc, which leaves) included.
bool CopyClipboardBlock(HWND owner, UINT format, std::vector<unsigned char>* bytes);
