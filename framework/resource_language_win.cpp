// The run's language: the user's own where the narrow code page holds all of its texts, English
// elsewhere, and every resource found in it explicitly, so that no loader picks another.
#include "framework/resource_language_win.h"

#include "framework/code_page_win.h"

namespace {

// What a module's string table says of one language.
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

// Whether resource `name` of `type` is tagged with `language` itself. FindResourceEx alone would
// not tell: it falls back from a region to its neutral sub-language.
bool Tagged(HMODULE module, LPCSTR type, LPCSTR name, LANGID language) {
  TagSearch search = {language, false};
  EnumResourceLanguagesA(module, type, name, FindTag, reinterpret_cast<LONG_PTR>(&search));
  return search.found;
}

// One block of the string table (16 counted UTF-16 texts): does the code page hold each of its
// texts in the language? Stops the enumeration at the first text that it does not.
BOOL CALLBACK CheckBlock(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
  auto* check = reinterpret_cast<CoverageCheck*>(context);
  if (!Tagged(module, type, name, check->language)) return TRUE;
  HRSRC found = FindResourceExA(module, type, name, check->language);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* entry = static_cast<const WCHAR*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  if (entry == nullptr) return TRUE;
  check->coverage = Coverage::kHeld;
  // Room for any text that a buffer of the framework could take, in any code page.
  char narrow[4096];
  for (int i = 0; i < 16; ++i, entry += 1 + *entry) {
    if (*entry != 0 &&
        !NarrowFromWide(entry + 1, *entry, narrow, sizeof narrow, check->code_page)) {
      check->coverage = Coverage::kNotHeld;
      return FALSE;
    }
  }
  return TRUE;
}

Coverage CoverageOf(HMODULE module, LANGID language, UINT code_page) {
  CoverageCheck check = {language, code_page, Coverage::kAbsent};
  EnumResourceNamesA(module, RT_STRING, CheckBlock, reinterpret_cast<LONG_PTR>(&check));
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

HRSRC AfxFindResource(HMODULE module, LPCSTR type, UINT id) {
  // Types and names here are numbers, the same to the narrow call as to the wide one.
  LPCSTR name = MAKEINTRESOURCEA(id);
  HRSRC found = FindResourceExA(module, type, name, AfxGetResourceLanguage());
  if (found == nullptr) found = FindResourceExA(module, type, name, kEnglishLanguage);
  return found;
}
