// Opening a file for reading only when it is a plain file, without ever
// waiting: the level files, the pictures and the tile sheet both programs
// read come through here, so a pipe, a device or a folder in their place is
// refused at once instead of holding a program up.
#pragma once

#include <cstdio>
#include <filesystem>

namespace qv::files {

// Opens `path` (through any links) for reading when it is a plain file, and
// never waits: a pipe, a device, a socket or a folder is opened without
// blocking and refused by what the opened descriptor is, so nothing can
// change between the test and the open. Returns the descriptor
// (close-on-exec), or -1 with the reason as an errno value in `error`
// (EACCES for anything that is not a plain file, EISDIR for a folder, ENOENT
// for an empty path).
int openPlainFile(const std::filesystem::path& path, int& error);

// The same as a binary stdio stream, or nullptr with the reason in errno.
std::FILE* openPlainStream(const std::filesystem::path& path);

}  // namespace qv::files
