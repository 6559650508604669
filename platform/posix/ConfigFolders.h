#pragma once

#include <filesystem>
#include <string>

// Where the program keeps its settings on a system without a registry: the base-directory
// rules of freedesktop.org.
namespace platform {

// $XDG_CONFIG_HOME when it is absolute (a relative one is ignored, as the rules ask), else
// $HOME/.config.
std::filesystem::path ConfigHome();

// The program's settings file: <config home>/Orvento/Orvento.conf. A key is the folder
// <config home>/<key> with the file <key>.conf in it, a subkey a section of that file and a
// value "name=text" in it.
std::string SettingsFilePath();

}  // namespace platform
