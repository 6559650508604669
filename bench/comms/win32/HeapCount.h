#pragma once

#include <cstddef>

// The bytes that operator new holds now, as the heap counts its blocks.
size_t HeapInUse();
