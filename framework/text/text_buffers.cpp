// Which buffer loads which text: the ids that the framework loads into buffers of their own.
#include "framework/text/text_buffers.h"

#include "framework/text/exceptions.h"
#include "framework/text/text_ids.h"

int TextBufferBytes(unsigned id) {
  constexpr unsigned kLastFileError =
      IDS_FILE_ERROR_FIRST + static_cast<unsigned>(FileErrorCause::EndOfFile);
  if (id == IDS_OUT_OF_MEMORY || id == IDS_NOT_SUPPORTED) return kErrorTextBytes;
  if (id >= IDS_FILE_ERROR_FIRST && id <= kLastFileError) return kFileErrorTemplateBytes;
  if (id == IDS_UNNAMED_FILE || id == IDS_UNNAMED_FILE_START) return kUnnamedFileBytes;
  if (id == IDS_APP_TITLE) return kAppTitleBytes;
  return kTextBytes;
}
