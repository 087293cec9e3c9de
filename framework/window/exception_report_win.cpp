// CException::ReportError: the error's own text, or a framework text, in a message box.
#include "framework/text/exceptions.h"
#include "framework/text/load_string.h"
#include "framework/text/text_buffers.h"
#include "framework/window/app.h"

int CException::ReportError(unsigned type, unsigned fallback_id) {
  char text[kTextBytes];
  if (!GetErrorMessage(text, sizeof text)) LoadFrameworkString(fallback_id, text, sizeof text);
  return AfxMessageBox(text, type);
}
