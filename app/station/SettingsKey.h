#pragma once

// The program's key in the settings store: the registry key under HKEY_CURRENT_USER on
// Windows, the settings folder elsewhere.
inline constexpr const char* kSettingsKey = "Orvento";
