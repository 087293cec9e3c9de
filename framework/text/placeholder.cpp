// The "%1" of a text filled with a value, shortened in its middle when the buffer is short.
#include "framework/text/placeholder.h"

#include <cstring>

#include "framework/text/load_string.h"
#include "framework/text/narrow_text.h"
#include "framework/text/text_buffers.h"

namespace {

// Writes texts in `code_page` into a fixed buffer, keeping the whole characters that fit in its
// first `size - 1` bytes: from the first that does not, nothing more is written.
class BoundedWriter {
 public:
  BoundedWriter(char* buffer, unsigned size, unsigned code_page)
      : m_buffer(buffer), m_limit(size - 1), m_codePage(code_page) {}

  void Put(const char* text, std::size_t length) {
    if (m_cut) return;
    std::size_t fits = length;
    if (length > m_limit - m_length) {
      fits = CharacterStart(text, length, m_limit - m_length, m_codePage);
      m_cut = true;
    }
    std::memcpy(m_buffer + m_length, text, fits);
    m_length += fits;
  }

  // Terminates the text.
  void Finish() { m_buffer[m_length] = '\0'; }

 private:
  char* m_buffer;
  std::size_t m_limit;
  unsigned m_codePage;
  std::size_t m_length = 0;
  bool m_cut = false;
};

constexpr char kEllipsis[] = "...";
constexpr std::size_t kEllipsisLength = sizeof kEllipsis - 1;

// A value shown as its first `head` bytes, "..." and the bytes from `tail_start` on; shown
// whole when `head` is `tail_start`.
struct ValueParts {
  std::size_t head;
  std::size_t tail_start;
};

// The parts of a value of `length` bytes in `code_page` that fit in `budget` bytes with "..."
// between them: as much of its start as of its end, neither cut inside a character.
ValueParts ShortenInTheMiddle(const char* value, std::size_t length, std::size_t budget,
                              unsigned code_page) {
  const std::size_t keep = budget - kEllipsisLength;
  return {CharacterStart(value, length, keep - keep / 2, code_page),
          NextCharacterStart(value, length, length - keep / 2, code_page)};
}

// The template's own bytes and its placeholders.
struct TemplateParts {
  std::size_t own;
  std::size_t marks;
};

TemplateParts CountTemplate(const char* templ) {
  TemplateParts parts = {0, 0};
  for (const char* rest = templ;; ++parts.marks) {
    const char* mark = std::strstr(rest, "%1");
    parts.own += mark ? static_cast<std::size_t>(mark - rest) : std::strlen(rest);
    if (mark == nullptr) break;
    rest = mark + 2;
  }
  return parts;
}

}  // namespace

void FillPlaceholder(const char* templ, const char* value, char* buffer, unsigned size,
                     unsigned code_page) {
  if (buffer == nullptr || size == 0) return;
  const std::size_t value_length = std::strlen(value);
  const TemplateParts counted = CountTemplate(templ);
  // A value too long for the text is shortened in its middle, so that the template's own words
  // and both ends of the value still show.
  const std::size_t room = size - 1;
  ValueParts parts = {value_length, value_length};
  if (counted.marks > 0 && counted.own + counted.marks * value_length > room &&
      room >= counted.own + counted.marks * kEllipsisLength) {
    parts =
        ShortenInTheMiddle(value, value_length, (room - counted.own) / counted.marks, code_page);
  }

  BoundedWriter out(buffer, size, code_page);
  const char* rest = templ;
  while (const char* mark = std::strstr(rest, "%1")) {
    out.Put(rest, static_cast<std::size_t>(mark - rest));
    out.Put(value, parts.head);
    if (parts.head < parts.tail_start) out.Put(kEllipsis, kEllipsisLength);
    out.Put(value + parts.tail_start, value_length - parts.tail_start);
    rest = mark + 2;
  }
  out.Put(rest, std::strlen(rest));
  out.Finish();
}

bool AfxFormatString1(CString& text, unsigned id, const char* value) {
  char templ[kTextBytes];
  if (LoadFrameworkString(id, templ, sizeof templ) == 0) return false;
  // Room for the whole text: the value is never shortened here.
  const TemplateParts counted = CountTemplate(templ);
  const std::size_t length = counted.own + counted.marks * std::strlen(value);
  char* buffer = text.GetBuffer(static_cast<int>(length));
  FillPlaceholder(templ, value, buffer, static_cast<unsigned>(length + 1), NarrowCodePage());
  text.ReleaseBuffer();
  return true;
}
