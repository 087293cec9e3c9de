// Narrow text on Windows: the ANSI code page, which the manifest makes UTF-8 from Windows 10
// version 1903 on, and which is the system's own before.
#include <windows.h>

#include "framework/text/narrow_text.h"

unsigned NarrowCodePage() { return GetACP(); }
