#pragma once

#include <string>
#include <string_view>

// The system's text is 8-bit text in the Windows ANSI code page; the wide-character API takes
// and gives UTF-16. These convert between the two as the ANSI entry points of the API would.
namespace platform {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace platform
