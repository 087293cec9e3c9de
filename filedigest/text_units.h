// The UTF-16 units that copied text is read by: ASCII letters and digits, in either case.
#pragma once

// Whether `c` is an ASCII letter or digit, the units that make a word or a run of digits.
inline bool IsLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// `c` with an ASCII capital made small; every other unit as it is.
inline char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

// The value of a hexadecimal digit in either case, or -1 for any other unit.
inline int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
