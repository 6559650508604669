#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes so that a crash at any moment leaves either the old or
// the new file: the bytes go to a temporary file in the same folder, reach the disk, and are
// renamed over the old file. The new file gets mode, or the default permissions without one.
// A symbolic link stays a link: the file it leads to is replaced. Temporary files that a
// replacement cut short by a crash left behind are removed on the way. Answers whether the
// new file took the old one's place.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 std::optional<mode_t> mode);

}  // namespace platform
