// The main dialog's template, one per language. Everything but the label's text and the split of
// the row between the label and the field is the same in every language: the caption, the size,
// the styles, the font, the controls and their order. The label starts at 7 dialog units from
// the left; the field follows 4 units after it and ends 7 units before the right edge.
// Styles are written out in full so that the compiled words are exactly these.
#pragma once

#include "shell/resource.h"

// Resource-script statements, not C: left as written.
// clang-format off
#define HASH_DIALOG_TEMPLATE(label, label_width)                                                 \
  IDD_HASH_DIALOG DIALOGEX 0, 0, 256, 27, 0                                                       \
  STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS \
  EXSTYLE WS_EX_APPWINDOW | WS_EX_ACCEPTFILES                                                     \
  CAPTION HASH_DIALOG_CAPTION                                                                     \
  FONT 8, "MS Shell Dlg", 0, 0, 0x1                                                               \
  BEGIN                                                                                           \
    CONTROL label, -1, "Static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 7, 9, label_width, 8 \
    CONTROL "", IDC_HASH_EDIT, "Edit",                                                            \
            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_READONLY | ES_AUTOHSCROLL, \
            11 + label_width, 7, 238 - label_width, 14                                            \
  END
// clang-format on
