// The one language that the program's resources are loaded in for the whole run. Windows would
// pick each resource by the user's display language alone, but every text then passes through
// the narrow code page, which before Windows 10 version 1903 follows another setting: a language
// that this code page cannot hold would show as "?" or as look-alikes. Such a run is in English
// throughout instead: the dialog and every text come from one language, never a mix.
#pragma once

#include <windows.h>

// The language of the framework's own texts, and of every user whose language has no texts here
// or cannot be shown.
constexpr LANGID kEnglishLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The language that `module`'s resources are shown in for a user of display language
// `user_language`: that language exactly, else its neutral sub-language, whichever `module` has
// resources tagged with first, provided that `code_page` holds every one of its texts exactly
// (the string table's, and the dialogs' captions and controls'); English otherwise.
LANGID ChooseResourceLanguage(HMODULE module, LANGID user_language, UINT code_page);

// The run's language for the program's own resources: ChooseResourceLanguage for the user's
// display language and the ANSI code page, decided on the first call and kept for the run.
LANGID AfxGetResourceLanguage();

// The data of resource `id` of type `type` (RT_DIALOG, RT_STRING, ...) in `module`, in the run's
// language, else in English; null when neither has it.
const void* AfxLoadResource(HMODULE module, LPCSTR type, UINT id);
