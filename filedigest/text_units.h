// The UTF-16 units that copied text and digest lists are read by: ASCII letters and digits, in
// either case.
#pragma once

#include <array>

// Whether `c` is an ASCII letter or digit, the units that make a word or a run of digits.
inline bool IsLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// `c` with an ASCII capital made small; every other unit as it is.
inline char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

// The values of the ASCII units as hexadecimal digits, -1 where they are none: one load a digit,
// where three tests of random digits and letters mispredict (a tenth of the time that a list's
// lines take to read).
inline constexpr std::array<signed char, 128> kHexValues = [] {
  std::array<signed char, 128> values{};
  for (int c = 0; c < 128; ++c) {
    values[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                         : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1);
  }
  return values;
}();

// The value of a hexadecimal digit in either case, or -1 for any other unit. A char converts
// as it is: a byte over 0x7F is none.
inline int HexValue(char16_t c) { return c < 128 ? kHexValues[c] : -1; }
