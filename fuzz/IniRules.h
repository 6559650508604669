#pragma once

#include <optional>
#include <string>
#include <string_view>

// The profile rules stated plainly, as one pass over the text, for the fuzzers to hold the
// reader and the writer against.
namespace fuzz {

std::string_view Trimmed(std::string_view text);
bool SameName(std::string_view a, std::string_view b);

// What reading key in section should give: the trimmed value, cut to the longest value.
std::optional<std::string> ExpectedValue(std::string_view text, std::string_view section,
                                         std::string_view key);

}  // namespace fuzz
