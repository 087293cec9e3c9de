// The narrow form of a wide path, or the refusal of a path that the code page cannot hold.
#include "framework/files/narrow_path_win.h"

#include "framework/text/code_page_win.h"
#include "framework/text/exceptions.h"

CString NarrowPathFromWide(const wchar_t* wide, std::size_t length) {
  // Three bytes a unit hold any path in UTF-8, the widest narrow code page.
  const std::size_t bytes = 3 * length + 1;
  CString path;
  char* buffer = path.GetBuffer(static_cast<int>(bytes - 1));
  if (NarrowFromWide(wide, length, buffer, bytes)) {
    path.ReleaseBuffer();
    return path;
  }
  LossyNarrowFromWide(wide, length, buffer, bytes);
  path.ReleaseBuffer();
  AfxThrowFileException(FileErrorCause::BadPath, 0, path);
}
