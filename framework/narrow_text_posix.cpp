// Narrow text on POSIX: names and texts are UTF-8.
#include "framework/narrow_text.h"

unsigned NarrowCodePage() { return kUtf8CodePage; }
