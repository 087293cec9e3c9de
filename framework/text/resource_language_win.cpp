// The run's language: the user's own where the narrow code page holds all of its texts, English
// elsewhere, and every resource found in it explicitly, so that no loader picks another.
#include "framework/text/resource_language_win.h"

#include <cstddef>

#include "framework/text/code_page_win.h"

namespace {

// What a module's resources say of one language.
enum class Coverage { kAbsent, kHeld, kNotHeld };

struct CoverageCheck {
  LANGID language;
  UINT code_page;
  Coverage coverage;
};

struct TagSearch {
  LANGID language;
  bool found;
};

BOOL CALLBACK FindTag(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR context) {
  auto* search = reinterpret_cast<TagSearch*>(context);
  search->found = language == search->language;
  return !search->found;
}

// The data of a resource found, and its size in bytes; null when there is none.
const void* Locked(HMODULE module, HRSRC found, DWORD* bytes) {
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  *bytes = data != nullptr ? SizeofResource(module, found) : 0;
  return data;
}

// Whether resource `name` of `type` is tagged with `language` itself. FindResourceEx alone would
// not tell: it falls back from a region to its neutral sub-language.
bool Tagged(HMODULE module, LPCSTR type, LPCSTR name, LANGID language) {
  TagSearch search = {language, false};
  EnumResourceLanguagesA(module, type, name, FindTag, reinterpret_cast<LONG_PTR>(&search));
  return search.found;
}

// Reads the UTF-16 words of a resource in order, never past its end.
class WordReader {
 public:
  WordReader(const void* data, DWORD bytes)
      : m_start(static_cast<const WCHAR*>(data)), m_pos(m_start), m_end(m_start + bytes / 2) {}

  bool Ok() const { return m_ok; }
  // The next word, or 0 (and the reader spoiled) past the end.
  WCHAR Word() {
    if (m_pos >= m_end) {
      m_ok = false;
      return 0;
    }
    return *m_pos++;
  }
  void Skip(std::size_t words) {
    for (; words > 0 && m_ok; --words) Word();
  }
  // The next `length` words as a text; null past the end.
  const WCHAR* Take(std::size_t length) {
    if (length > static_cast<std::size_t>(m_end - m_pos)) {
      m_ok = false;
      return nullptr;
    }
    const WCHAR* text = m_pos;
    m_pos += length;
    return text;
  }
  // A zero-terminated text, without its terminator: sets `length`.
  const WCHAR* String(std::size_t* length) {
    const WCHAR* text = m_pos;
    while (m_ok && Word() != 0) {
    }
    *length = m_ok ? static_cast<std::size_t>(m_pos - text - 1) : 0;
    return text;
  }
  // A text or a number (0xFFFF and the number): sets `length` to 0 for a number.
  const WCHAR* StringOrNumber(std::size_t* length) {
    if (m_pos < m_end && *m_pos == 0xFFFF) {
      Skip(2);
      *length = 0;
      return m_pos;
    }
    return String(length);
  }
  // To the next whole double word from the resource's start.
  void AlignToDword() {
    if ((m_pos - m_start) % 2 != 0) Word();
  }

 private:
  const WCHAR* m_start;
  const WCHAR* m_pos;
  const WCHAR* m_end;
  bool m_ok = true;
};

// Whether `code_page` holds the `length` UTF-16 units at `text` exactly.
bool Held(const WCHAR* text, std::size_t length, UINT code_page) {
  if (length == 0) return true;
  // Room for any text that a buffer of the framework could take, in any code page.
  char narrow[4096];
  return NarrowFromWide(text, length, narrow, sizeof narrow, code_page);
}

// A block of the string table: 16 counted texts.
bool StringBlockHeld(WordReader* reader, UINT code_page) {
  for (int i = 0; i < 16 && reader->Ok(); ++i) {
    const std::size_t length = reader->Word();
    const WCHAR* text = reader->Take(length);
    if (text != nullptr && !Held(text, length, code_page)) return false;
  }
  return reader->Ok();
}

// A dialog template, plain or extended: its caption and its controls' texts, which the dialog
// shows through the code page as well.
bool DialogHeld(WordReader* reader, UINT code_page) {
  const WCHAR first = reader->Word();
  const WCHAR second = reader->Word();
  const bool extended = first == 1 && second == 0xFFFF;
  DWORD style = first | static_cast<DWORD>(second) << 16;
  if (extended) {
    reader->Skip(4);  // help id, extended style
    style = reader->Word();
    style |= static_cast<DWORD>(reader->Word()) << 16;
  } else {
    reader->Skip(2);  // extended style
  }
  WORD controls = reader->Word();
  reader->Skip(4);  // position and size
  std::size_t length;
  reader->StringOrNumber(&length);  // menu
  reader->StringOrNumber(&length);  // window class
  const WCHAR* text = reader->String(&length);
  if (!reader->Ok() || !Held(text, length, code_page)) return false;
  if (style & DS_SETFONT) {
    reader->Skip(extended ? 3 : 1);  // size, and for the extended form weight, italic, charset
    reader->String(&length);         // the face: a name, never shown
  }
  for (; controls > 0 && reader->Ok(); --controls) {
    reader->AlignToDword();
    // Help id, styles, position, size and id: 12 words extended, 9 plain.
    reader->Skip(extended ? 12 : 9);
    reader->StringOrNumber(&length);  // class
    text = reader->StringOrNumber(&length);
    if (!reader->Ok() || !Held(text, length, code_page)) return false;
    // Creation data: its size in bytes, counting that size word itself in the plain form.
    std::size_t extra = reader->Word();
    if (!extended && extra >= 2) extra -= 2;
    reader->Skip((extra + 1) / 2);
  }
  return reader->Ok();
}

// One resource of the type enumerated: whether the code page holds its texts in the language.
// Stops the enumeration at the first that it does not.
template <bool (*kHeld)(WordReader*, UINT)>
BOOL CALLBACK CheckResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
  auto* check = reinterpret_cast<CoverageCheck*>(context);
  if (!Tagged(module, type, name, check->language)) return TRUE;
  DWORD bytes;
  const void* data = Locked(module, FindResourceExA(module, type, name, check->language), &bytes);
  if (data == nullptr) return TRUE;
  WordReader reader(data, bytes);
  if (kHeld(&reader, check->code_page)) {
    if (check->coverage == Coverage::kAbsent) check->coverage = Coverage::kHeld;
    return TRUE;
  }
  check->coverage = Coverage::kNotHeld;
  return FALSE;
}

Coverage CoverageOf(HMODULE module, LANGID language, UINT code_page) {
  CoverageCheck check = {language, code_page, Coverage::kAbsent};
  EnumResourceNamesA(module, RT_STRING, CheckResource<StringBlockHeld>,
                     reinterpret_cast<LONG_PTR>(&check));
  if (check.coverage != Coverage::kNotHeld) {
    EnumResourceNamesA(module, RT_DIALOG, CheckResource<DialogHeld>,
                       reinterpret_cast<LONG_PTR>(&check));
  }
  return check.coverage;
}

}  // namespace

LANGID ChooseResourceLanguage(HMODULE module, LANGID user_language, UINT code_page) {
  // Austrian German finds the German texts, tagged with the neutral sub-language; a region with
  // texts of its own (Portugal, Hong Kong) finds them first.
  const LANGID candidates[] = {user_language,
                               MAKELANGID(PRIMARYLANGID(user_language), SUBLANG_NEUTRAL)};
  for (LANGID candidate : candidates) {
    switch (CoverageOf(module, candidate, code_page)) {
      case Coverage::kHeld:
        return candidate;
      case Coverage::kNotHeld:
        return kEnglishLanguage;
      case Coverage::kAbsent:
        break;
    }
  }
  return kEnglishLanguage;
}

LANGID AfxGetResourceLanguage() {
  static const LANGID language =
      ChooseResourceLanguage(GetModuleHandleW(nullptr), GetUserDefaultUILanguage(), GetACP());
  return language;
}

const void* AfxLoadResource(HMODULE module, LPCSTR type, UINT id) {
  // Types and names here are numbers, the same to the narrow call as to the wide one.
  LPCSTR name = MAKEINTRESOURCEA(id);
  HRSRC found = FindResourceExA(module, type, name, AfxGetResourceLanguage());
  if (found == nullptr) found = FindResourceExA(module, type, name, kEnglishLanguage);
  DWORD bytes;
  return Locked(module, found, &bytes);
}
