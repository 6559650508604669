#pragma once

#include <filesystem>
#include <vector>

// The folders, after the program's own, where the channel-label file may lie, in the order
// they are looked at. The working directory is never one of them.
std::vector<std::filesystem::path> LabelFileFolders();
