#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the run when a rule does not hold; libFuzzer then keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
