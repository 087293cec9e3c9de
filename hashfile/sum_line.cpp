// Sum lines, byte for byte as coreutils 9.1 writes them.
#include "hashfile/sum_line.h"

#include <cstring>

namespace {

// The caller decides `escape` once for the whole line, because the leading "\" written there tells
// a reader to undo these replacements.
void AppendName(CString* line, const char* name, bool escape) {
  if (!escape) {
    *line += name;
    return;
  }
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '\\') {
      *line += "\\\\";
    } else if (*c == '\n') {
      *line += "\\n";
    } else if (*c == '\r') {
      *line += "\\r";
    } else {
      *line += *c;
    }
  }
}

void AppendHex(CString* line, const SumDigest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  // Only the bytes in use, high half first: 0x0a gives "0a", its leading zero kept.
  for (std::size_t i = 0; i < digest.size; ++i) {
    *line += kDigits[digest.bytes[i] >> 4];
    *line += kDigits[digest.bytes[i] & 0xf];
  }
}

}  // namespace

CString SumLine(const char* name, const SumDigest& digest, const DigestAlgorithm& algorithm,
                const SumForm& form) {
  // With -z a NUL ends the line, so a line end inside the name cannot split it.
  const bool escape = !form.zero && std::strpbrk(name, "\\\n\r") != nullptr;
  CString line(escape ? "\\" : "");
  if (form.tag) {
    line += algorithm.tag;
    // In bits: 32 bytes of a 64-byte row give "-256", the full length no suffix.
    if (digest.size != algorithm.bytes)
      line.AppendFormat("-%u", static_cast<unsigned>(8 * digest.size));
    line += " (";
    AppendName(&line, name, escape);
    line += ") = ";
    AppendHex(&line, digest);
    return line;
  }
  AppendHex(&line, digest);
  line += form.binary ? " *" : "  ";
  AppendName(&line, name, escape);
  return line;
}
