// hashfile's lines on POSIX, written whole to a descriptor whatever the descriptor does.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>
#include <cstddef>

// The vectored write behind WriteLine, as writev(2). A test seam: no descriptor takes a few
// bytes a call, or refuses one once, on demand.
using WritevCall = ssize_t (*)(int fd, const iovec* parts, int count);

// Installs `call` for every later WriteLine (null: writev itself) and returns the previous one.
WritevCall SetWritevCall(WritevCall call);

// Writes the `count` parts at `part` to `fd` whole, however many writes that takes: a short
// write, a signal (EINTR) or a full non-blocking pipe (EAGAIN, waited out) loses nothing and is
// no error. The parts are advanced as they are written. False, with errno set, when the write
// failed.
bool WriteParts(int fd, iovec* part, int count);

// Writes `text` and the line end `end` to `fd` whole, as WriteParts does.
bool WriteLine(int fd, const char* text, char end = '\n');
// Writes the `count` texts at `texts` one after another and the line end `end` to `fd` whole, as
// WriteParts does; `count` is at most kMostLineTexts.
constexpr std::size_t kMostLineTexts = 8;
bool WriteLine(int fd, const char* const* texts, std::size_t count, char end);
