// Loads one of the framework's texts by identifier (see text_ids.h): from the program's
// string table on Windows, in the run's one language (resource_language_win.h: the user's where
// the code page holds it; any text of the table, the program's own included, can be loaded), from
// the compiled-in English table elsewhere.
#pragma once

// Copies text `id` into `buffer` (at most size - 1 bytes and a terminator) and returns its
// length in bytes, or 0 when there is no such text (the buffer then holds an empty string).
int LoadFrameworkString(unsigned id, char* buffer, int size);
