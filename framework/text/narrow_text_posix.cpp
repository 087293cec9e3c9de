// Narrow text on POSIX: names and texts are UTF-8.
#include "framework/text/narrow_text.h"

unsigned NarrowCodePage() { return kUtf8CodePage; }
