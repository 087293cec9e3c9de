// The program's resources in each of its languages, read as the resource loader stores them: the
// languages that have a main dialog, a language's dialog template and its string-table texts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Every language that module `module` has a main dialog template for, English (0x0409) first.
std::vector<LANGID> DialogLanguages(HMODULE module);

// The main dialog's template in language `language`, byte for byte; empty when there is none.
std::vector<unsigned char> DialogTemplate(HMODULE module, LANGID language);

// Text `id` of the string table in language `language` exactly (no fallback to another
// language), in UTF-8; empty when that language has no such text.
std::string StringIn(HMODULE module, LANGID language, UINT id);

// The ids of every text that the string table holds in language `language`.
std::vector<UINT> StringIdsIn(HMODULE module, LANGID language);

// "0x0407 German (Germany)": a language for messages.
std::string LanguageName(LANGID language);
