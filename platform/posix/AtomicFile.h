#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Replaces the file at path with bytes so that a crash at any moment leaves either the old or
// the new file: the bytes go to a temporary file in the same folder, reach the disk, and are
// renamed over the old file. The new file gets mode when one is given (the old file's, say),
// else the default permissions. A symbolic link stays a link: the file it leads to is
// replaced. Temporary files that crashed saves left behind are removed on the way. False when
// the file could not be replaced; it is then as it was.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 std::optional<mode_t> mode = std::nullopt);

}  // namespace platform
