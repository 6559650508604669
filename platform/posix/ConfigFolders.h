#pragma once

#include <filesystem>

// Where the program keeps its settings on a system without a registry: the base-directory
// rules of freedesktop.org.
namespace platform {

// $XDG_CONFIG_HOME when it is absolute (a relative one is ignored, as the rules ask), else
// $HOME/.config.
std::filesystem::path ConfigHome();

// The file settings store keeps a key in the folder <config home>/<key>, as the file <key>.conf;
// a subkey is a section of that file and a value a line "name=text" in it.

}  // namespace platform
