// A file name in a message, quoted for a POSIX shell where it needs it, as md5sum quotes the
// names in its messages: `a b` is 'a b', `it's` is "it's", a control character is $'\n'.
#pragma once

#include "framework/cstring.h"

// `name` (UTF-8) as it is when it holds only characters that a shell takes literally, quoted
// otherwise. Raises CMemoryException when the text cannot be allocated.
CString QuotedName(const char* name);
