// Static message maps. A class that handles window messages lists them in a table of its own,
// and its map points to the base class's map; dispatch searches from the most derived map down.
// Each table and each map is one complete definition, written without macros:
//
// In the class:
//   const MessageMap* GetMessageMap() const override { return &kMessageMap; }
//   static const MessageMapEntry kMessageEntries[];
//   static const MessageMap kMessageMap;
// In its .cpp:
//   const MessageMapEntry CMyDlg::kMessageEntries[] = {
//       DropFilesEntry<&CMyDlg::OnDropFiles>(),
//       CommandEntry<ID_EDIT_PASTE, &CMyDlg::OnEditPaste>(),
//   };
//   const MessageMap CMyDlg::kMessageMap = {&CDialog::kMessageMap, kMessageEntries};
//
// The entries are made by constexpr functions from pointers to members, so every table is
// constant-initialised: no map depends on the order in which the program's globals are made.
#pragma once

#include <windows.h>

#include <span>

class CMessageTarget;

// Calls one handler on `target`, the object whose map holds the entry; returns its result.
using MessageThunk = LRESULT (*)(CMessageTarget* target, WPARAM wparam, LPARAM lparam);

struct MessageMapEntry {
  UINT message;
  bool is_command;  // a command entry: takes WM_COMMAND for `command_id` only
  UINT command_id;
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMap* base;  // null at the root
  std::span<const MessageMapEntry> entries;
};

// The root of every class that has a message map.
class CMessageTarget {
 public:
  virtual ~CMessageTarget() = default;
  // This object's message map (the most derived class's).
  virtual const MessageMap* GetMessageMap() const { return &kMessageMap; }
  // The entry for `message` with its `wparam` (a command entry takes only its own command, not a
  // control's notification), searched from this object's map to the root, or null.
  const MessageMapEntry* FindMessageEntry(UINT message, WPARAM wparam) const;

  // The root map: no entries.
  static const MessageMap kMessageMap;
};

// The class whose member `Member` points to.
template <typename Member>
struct MemberClass;
template <typename Class, typename Type>
struct MemberClass<Type Class::*> {
  using type = Class;
};

// WM_DROPFILES to `void member(HDROP)`.
template <auto member>
constexpr MessageMapEntry DropFilesEntry() {
  using Class = typename MemberClass<decltype(member)>::type;
  return {WM_DROPFILES, false, 0, [](CMessageTarget* target, WPARAM wparam, LPARAM) -> LRESULT {
            (static_cast<Class*>(target)->*member)(reinterpret_cast<HDROP>(wparam));
            return 0;
          }};
}

// Command `id` (a menu item, a button, or the dialog manager's IDOK/IDCANCEL) to `void member()`.
template <UINT id, auto member>
constexpr MessageMapEntry CommandEntry() {
  using Class = typename MemberClass<decltype(member)>::type;
  return {WM_COMMAND, true, id, [](CMessageTarget* target, WPARAM, LPARAM) -> LRESULT {
            (static_cast<Class*>(target)->*member)();
            return 0;
          }};
}

// Message `message` to `LRESULT member(WPARAM, LPARAM)`.
template <UINT message, auto member>
constexpr MessageMapEntry MessageEntry() {
  using Class = typename MemberClass<decltype(member)>::type;
  return {message, false, 0, [](CMessageTarget* target, WPARAM wparam, LPARAM lparam) -> LRESULT {
            return (static_cast<Class*>(target)->*member)(wparam, lparam);
          }};
}
