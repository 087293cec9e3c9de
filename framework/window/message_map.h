// Static message maps. A class that handles window messages lists them in a table of its own,
// which points to its base class's table; dispatch searches from the most derived table down.
//
// In a class:      MESSAGE_MAP_DECLARE()
// In its .cpp:     MESSAGE_MAP_BEGIN(CMyDlg, CDialog)
//                    MESSAGE_MAP_ON_DROPFILES()
//                  MESSAGE_MAP_END()
#pragma once

#include <windows.h>

class CMessageTarget;

// Calls one handler on `target`, the object whose map holds the entry; returns its result.
using MessageThunk = LRESULT (*)(CMessageTarget* target, WPARAM wparam, LPARAM lparam);

struct MessageMapEntry {
  UINT message;     // 0 ends a table
  bool is_command;  // a command entry: takes WM_COMMAND for `command_id` only
  UINT command_id;
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMap* base;  // null at the root
  const MessageMapEntry* entries;
};

// The root of every class that has a message map.
class CMessageTarget {
 public:
  virtual ~CMessageTarget() = default;
  // This object's message map (the most derived class's).
  virtual const MessageMap* GetMessageMap() const;
  // The root map: no entries.
  static const MessageMap* GetThisMessageMap();
  // The entry for `message` with its `wparam` (a command entry takes only its own command, not a
  // control's notification), searched from this object's map to the root, or null.
  const MessageMapEntry* FindMessageEntry(UINT message, WPARAM wparam) const;
};

// Declares GetMessageMap and the class's map; leaves public access behind.
#define MESSAGE_MAP_DECLARE()                       \
 public:                                            \
  const MessageMap* GetMessageMap() const override; \
  static const MessageMap* GetThisMessageMap();

#define MESSAGE_MAP_BEGIN(Class, Base)                                           \
  const MessageMap* Class::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* Class::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = Class;                                    \
    using BaseClass = Base;                                                      \
    static const MessageMapEntry entries[] = {
#define MESSAGE_MAP_END()                                                  \
  { 0, false, 0, nullptr }                                                 \
  }                                                                        \
  ;                                                                        \
  static const MessageMap map = {BaseClass::GetThisMessageMap(), entries}; \
  return &map;                                                             \
  }

// WM_DROPFILES to `void OnDropFiles(HDROP)`.
#define MESSAGE_MAP_ON_DROPFILES()                                                        \
  {WM_DROPFILES, false, 0, [](CMessageTarget* target, WPARAM wparam, LPARAM) -> LRESULT { \
     static_cast<ThisClass*>(target)->OnDropFiles(reinterpret_cast<HDROP>(wparam));       \
     return 0;                                                                            \
   }},

// Command `id` (a menu item, a button, or the dialog manager's IDOK/IDCANCEL) to `void member()`.
#define MESSAGE_MAP_ON_COMMAND(id, member)                                       \
  {WM_COMMAND, true, id, [](CMessageTarget* target, WPARAM, LPARAM) -> LRESULT { \
     static_cast<ThisClass*>(target)->member();                                  \
     return 0;                                                                   \
   }},

// Any message to `LRESULT member(WPARAM, LPARAM)`.
#define MESSAGE_MAP_ON_MESSAGE(message, member)                                             \
  {message, false, 0, [](CMessageTarget* target, WPARAM wparam, LPARAM lparam) -> LRESULT { \
     return static_cast<ThisClass*>(target)->member(wparam, lparam);                        \
   }},
