// CMessageTarget: the root message map and the search from the most derived map down.
#include "framework/window/message_map.h"

const MessageMap CMessageTarget::kMessageMap = {nullptr, {}};

const MessageMapEntry* CMessageTarget::FindMessageEntry(UINT message, WPARAM wparam) const {
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const MessageMapEntry& entry : map->entries) {
      if (entry.message != message) continue;
      // A command entry takes commands only (notification code 0 from a button or the dialog
      // manager, 1 from an accelerator), never a control's other notifications.
      if (entry.is_command && (entry.command_id != LOWORD(wparam) || HIWORD(wparam) > 1)) continue;
      return &entry;
    }
  }
  return nullptr;
}
