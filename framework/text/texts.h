// The framework's texts as a table compiled from texts.inc: the POSIX build looks texts up in
// it, and tests hold what the running program loads against it.
#pragma once

struct FrameworkText {
  unsigned id;
  const char* text;
};

inline constexpr FrameworkText kFrameworkTexts[] = {
#define FRAMEWORK_TEXT(id, text) {id, text},
#include "framework/text/texts.inc"
#undef FRAMEWORK_TEXT
};
