#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace core {

// 8-bit text (from files, settings and messages) as shown on screen: UTF-8 when the bytes
// are valid UTF-8, otherwise Windows-1250, the panel's East-European code page.
QString TextFromBytes(std::string_view bytes);

}  // namespace core
