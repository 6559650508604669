#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

// The profile rules stated plainly, as one pass over the text, for the fuzzers to hold the
// reader and the writer against.
namespace fuzz {

std::string_view Trimmed(std::string_view text);
std::string Lower(std::string_view name);

// Every value the text gives, by section and key name in lower case: only the first section
// of a name counts, and in it the first key of a name. A value is everything after '=', as
// written.
using TValues = std::map<std::pair<std::string, std::string>, std::string>;
TValues ExpectedValues(std::string_view text);

// What the reader hands out for a value as written: trimmed and cut to the longest value.
std::string ReaderValue(std::string_view written);

}  // namespace fuzz
