// The dialog's English texts as a table compiled from dialog_texts.inc: the fallback of a text
// that the string table lacks, and what the tests hold the loaded texts against.
#pragma once

#include "shell/resource.h"

struct DialogEnglishText {
  unsigned id;
  const char* text;
};

inline constexpr DialogEnglishText kDialogTexts[] = {
#define DIALOG_TEXT(id, text) {id, text},
#include "shell/dialog_texts.inc"
#undef DIALOG_TEXT
};

// The English text `id`, or nullptr when the dialog has no such text.
constexpr const char* EnglishDialogText(unsigned id) {
  for (const DialogEnglishText& text : kDialogTexts) {
    if (text.id == id) return text.text;
  }
  return nullptr;
}
