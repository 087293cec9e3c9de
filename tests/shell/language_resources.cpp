// Reads the program's resources per language through FindResourceExW, which takes the language
// exactly, where LoadString and FindResource follow the user's language.
#include "tests/shell/language_resources.h"

#include <algorithm>
#include <cstdio>

#include "shell/resource.h"
#include "tests/support/utf16.h"

namespace {

// Lists the languages a module's main dialog comes in, copies out its template, and finds string
// ids and texts for one language at a time. Both string readers get their block from StringBlock
// and walk its counted entries. Its pointer leads into the module's own resource data, so it holds
// only while the module stays loaded; the public functions return copies. A language that lacks
// the resource gives an empty result, not an error.
constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
// RT_DIALOG and RT_STRING for the wide calls (windows.h spells them for the narrow ones here).
const LPCWSTR kDialogType = MAKEINTRESOURCEW(5);
const LPCWSTR kStringType = MAKEINTRESOURCEW(6);

// The block of 16 counted UTF-16 strings that holds text `id`, or null.
const WCHAR* StringBlock(HMODULE module, LANGID language, UINT id) {
  // Blocks are numbered from 1: id 37 is in block 37 / 16 + 1 = 3, which holds ids 32 to 47.
  HRSRC found = FindResourceExW(module, kStringType, MAKEINTRESOURCEW(id / 16 + 1), language);
  if (found == nullptr) return nullptr;
  return static_cast<const WCHAR*>(LockResource(LoadResource(module, found)));
}

}  // namespace

std::vector<LANGID> DialogLanguages(HMODULE module) {
  std::vector<LANGID> languages;
  EnumResourceLanguagesW(
      module, kDialogType, MAKEINTRESOURCEW(IDD_HASH_DIALOG),
      [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) -> BOOL {
        reinterpret_cast<std::vector<LANGID>*>(out)->push_back(language);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&languages));
  // English moves to the front; the others keep their enumeration order.
  std::stable_partition(languages.begin(), languages.end(),
                        [](LANGID language) { return language == kEnglish; });
  return languages;
}

std::vector<unsigned char> DialogTemplate(HMODULE module, LANGID language) {
  HRSRC found = FindResourceExW(module, kDialogType, MAKEINTRESOURCEW(IDD_HASH_DIALOG), language);
  if (found == nullptr) return {};
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  return std::vector<unsigned char>(data, data + SizeofResource(module, found));
}

std::string StringIn(HMODULE module, LANGID language, UINT id) {
  const WCHAR* entry = StringBlock(module, language, id);
  if (entry == nullptr) return {};
  // Each entry is a length word and that many characters, with no terminator. Id 37 skips 37 % 16
  // = 5 entries; an unused id has length 0 and gives an empty string.
  for (UINT i = 0; i < id % 16; ++i) entry += 1 + *entry;
  return support::Utf8(std::wstring(entry + 1, *entry));
}

std::vector<UINT> StringIdsIn(HMODULE module, LANGID language) {
  std::vector<UINT> blocks;
  EnumResourceNamesW(
      module, kStringType,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
        // String blocks are named by number, so the pointer's value is the number itself.
        reinterpret_cast<std::vector<UINT>*>(out)->push_back(
            static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&blocks));
  std::vector<UINT> ids;
  for (UINT block : blocks) {
    // The enumeration covers blocks of every language, so this one may lack some.
    const WCHAR* entry = StringBlock(module, language, (block - 1) * 16);
    if (entry == nullptr) continue;
    for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
      if (*entry != 0) ids.push_back(id);
      entry += 1 + *entry;
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string LanguageName(LANGID language) {
  WCHAR name[128] = L"";
  GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SENGLISHDISPLAYNAME, name, 128);
  char id[16];
  std::snprintf(id, sizeof id, "0x%04X ", language);
  return id + support::Utf8(name);
}
