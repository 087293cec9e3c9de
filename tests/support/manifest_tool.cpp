// A test tool for copies of the programs as Windows before 10 version 1903 runs them: there the
// manifest's UTF-8 code page is ignored and the narrow API uses the ANSI code page.
//   manifest_tool strip EXE   removes the activeCodePage entry from EXE's application manifest
//                             (resource type 24, id 1, every language), in place
//   manifest_tool acp         prints this process's ANSI code page (GetACP): run from a copy
//                             of the tool itself, it shows what a stripped copy runs with
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Manifest {
  WORD language;
  std::string text;
};

BOOL CALLBACK CollectLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language,
                              LONG_PTR found) {
  HRSRC resource = FindResourceExW(module, type, name, language);
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr) return FALSE;
  reinterpret_cast<std::vector<Manifest>*>(found)->push_back(
      {language, std::string(bytes, SizeofResource(module, resource))});
  return TRUE;
}

// `error` is the failed call's GetLastError, taken before any other call can change it.
int Fail(const char* what, const std::wstring& exe, DWORD error) {
  std::fprintf(stderr, "manifest_tool: %s (%ls): error %lu\n", what, exe.c_str(), error);
  return 1;
}

int Strip(const std::wstring& exe) {
  std::vector<Manifest> manifests;
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return Fail("cannot load", exe, GetLastError());
  const BOOL enumerated =
      EnumResourceLanguagesW(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), CollectLanguage,
                             reinterpret_cast<LONG_PTR>(&manifests));
  const DWORD enumerate_error = enumerated ? 0 : GetLastError();
  FreeLibrary(module);
  if (manifests.empty()) return Fail("no application manifest", exe, enumerate_error);

  HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
  if (update == nullptr) return Fail("cannot update", exe, GetLastError());
  int stripped = 0;
  for (Manifest& manifest : manifests) {
    const std::size_t start = manifest.text.find("<activeCodePage");
    const std::string end_tag = "</activeCodePage>";
    const std::size_t end = manifest.text.find(end_tag, start);
    if (start == std::string::npos || end == std::string::npos) continue;
    manifest.text.erase(start, end + end_tag.size() - start);
    if (!UpdateResourceW(update, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), manifest.language,
                         manifest.text.data(), static_cast<DWORD>(manifest.text.size()))) {
      const DWORD error = GetLastError();
      EndUpdateResourceW(update, TRUE);
      return Fail("cannot replace the manifest", exe, error);
    }
    ++stripped;
  }
  if (stripped == 0) {
    EndUpdateResourceW(update, TRUE);
    return Fail("no activeCodePage entry", exe, 0);
  }
  if (!EndUpdateResourceW(update, FALSE)) return Fail("cannot write", exe, GetLastError());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"strip") return Strip(argv[2]);
  if (argc == 2 && std::wstring(argv[1]) == L"acp") {
    std::printf("%u\n", GetACP());
    return 0;
  }
  std::fprintf(stderr, "usage: manifest_tool strip EXE | manifest_tool acp\n");
  return 1;
}
