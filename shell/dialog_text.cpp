// The dialog's texts, loaded in the run's language and filled.
#include "shell/dialog_text.h"

#include <cstring>
#include <string>

#include "framework/text/narrow_text.h"
#include "framework/text/placeholder.h"
#include "shell/dialog_texts.h"

namespace {

// How many times `mark` stands in `text`.
std::size_t Count(const std::string& text, const char* mark) {
  std::size_t count = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 2)) {
    ++count;
  }
  return count;
}

}  // namespace

CString DialogText(unsigned id, std::initializer_list<const char*> values) {
  CString loaded;
  if (!loaded.LoadText(id)) loaded = EnglishDialogText(id);
  std::string text = loaded.GetString();
  if (values.size() == 0) return loaded;
  const char* const* value = values.begin();
  if (values.size() > 1) {
    const std::size_t length = std::strlen(value[1]);
    for (std::size_t at = text.find("%2"); at != std::string::npos;
         at = text.find("%2", at + length)) {
      text.replace(at, 2, value[1]);
    }
  }
  // Room for the whole text: a value is never shortened.
  const std::size_t length = text.size() + Count(text, "%1") * std::strlen(value[0]);
  CString filled;
  char* buffer = filled.GetBuffer(static_cast<int>(length));
  FillPlaceholder(text.c_str(), value[0], buffer, static_cast<unsigned>(length + 1),
                  NarrowCodePage());
  filled.ReleaseBuffer();
  return filled;
}
