// Whole reads and writes, resumed after signals: on an open file descriptor,
// and of a whole file by its path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Appends what FD holds from its current offset to its end to OUT. False on a
// read error, with errno saying which.
bool readToEnd(int fd, std::string& out);

// Writes all of TEXT to FD (the one write-everything of the project). False
// on a write error, with errno saying which. WRITTEN, when given, receives how
// many bytes went out, also when it fails part-way.
bool writeAll(int fd, std::string_view text, size_t* written = nullptr);

// open(PATH, FLAGS, MODE), resumed after signals: the descriptor, or -1 with errno.
int openResumed(const std::string& path, int flags, unsigned mode = 0);

// Whether a symbolic link at a path (the last part of it) is followed or
// refused, with errno ELOOP, as files that others could plant a link at are.
enum class Links { Follow, Refuse };

// The bytes of the file at PATH; nothing when it cannot be opened or read
// (errno then says why).
std::optional<std::string> readWholeFile(const std::string& path, Links links = Links::Follow);

}  // namespace platform
