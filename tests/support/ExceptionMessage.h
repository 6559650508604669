#pragma once

#include <functional>
#include <string>

// The message of the exception of type E that the action raises, or "no exception".
template <typename E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "no exception";
}
