// The buffers that the framework loads its texts into, in bytes with the terminator. A text longer
// than its buffer would be cut: every text of every language must fit the one that loads it, in
// UTF-8 and in the language's own code page.
#pragma once

// An error's one fixed text, kept in the error itself (out of memory, an unsupported operation).
constexpr int kErrorTextBytes = 128;
// A file error's template, and the text that stands for a file without a name.
constexpr int kFileErrorTemplateBytes = 256;
constexpr int kUnnamedFileBytes = 64;
// The application's title, where the string table gives one.
constexpr int kAppTitleBytes = 256;
// Every other text: a box's fallback, a text loaded into a CString.
constexpr int kTextBytes = 512;

// The size of the buffer that text `id` is loaded into.
int TextBufferBytes(unsigned id);
