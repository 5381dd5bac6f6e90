// Advisory whole-file locks (flock): the one way every writer of a shared
// file in this project opens and locks it.
#pragma once

#include "platform/files/fd_io.h"

#include <string>

namespace platform {

// Takes MODE (LOCK_EX or LOCK_SH, with LOCK_NB to only try) on FD, resumed
// after signals. False with errno on failure (EWOULDBLOCK when LOCK_NB found
// the lock held).
bool lockFile(int fd, int mode);

// Releases the lock FD holds; false with errno on failure.
bool unlockFile(int fd);

// Opens PATH to lock it: an existing file as it is, read-only (in a sticky
// folder such as /tmp another user's file may be opened neither for writing
// nor with O_CREAT), a missing one created with MODE. With Links::Refuse a
// symbolic link at PATH is refused (ELOOP); anything but a regular file is
// refused (a FIFO there would block; errno EINVAL). The descriptor
// (close-on-exec), or -1 with errno.
int openLockFile(const std::string& path, unsigned mode, Links links = Links::Refuse);

}  // namespace platform
