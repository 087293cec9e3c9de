// The one way the dialog gets a text to show: loaded in the user's language, its placeholders
// filled.
#pragma once

#include <initializer_list>

#include "framework/text/cstring.h"

// Text `id` of the string table in the run's language (its English from dialog_texts.inc where
// the table lacks it), every "%2" replaced by values[1], then every "%1" by values[0], both
// whole. values[1] is a short value of the program's own, such as a count: it goes in before
// "%1" is filled. A placeholder without its value stays as written.
CString DialogText(unsigned id, std::initializer_list<const char*> values = {});
