// CException::ReportError: the error's own text, or a framework text, in a message box.
#include "framework/app.h"
#include "framework/exceptions.h"
#include "framework/load_string.h"
#include "framework/text_buffers.h"

int CException::ReportError(unsigned type, unsigned fallback_id) {
  char text[kTextBytes];
  if (!GetErrorMessage(text, sizeof text)) LoadFrameworkString(fallback_id, text, sizeof text);
  return AfxMessageBox(text, type);
}
