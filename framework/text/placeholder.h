// Texts with a "%1": the one way the framework fills a placeholder, for file errors and for any
// text of the string table that takes a value.
#pragma once

#include "framework/text/cstring.h"

// Writes `templ` into `buffer` (at most size - 1 bytes and a terminator) with every "%1" replaced
// verbatim by `value` (never scanned for placeholders itself). When the whole text would not fit,
// the value is shortened in its middle ("start...end") so that the template's own words show
// whole; a buffer too small even for those gets the text's first bytes. Text is cut only between
// the characters of `code_page`. Writes nothing when `size` is 0.
void FillPlaceholder(const char* templ, const char* value, char* buffer, unsigned size,
                     unsigned code_page);

// Replaces `text` with text `id` of the string table, every "%1" replaced whole by `value`. False,
// leaving `text` as it was, when there is no such text.
bool AfxFormatString1(CString& text, unsigned id, const char* value);
