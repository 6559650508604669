// Replaces the program's operator new and delete to count the heap blocks they hold. In a file
// of its own, so that no caller sees through the replacement.
#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> inUse{0};

}  // namespace

size_t HeapInUse() {
  return inUse;
}

void* operator new(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  inUse += _msize(block);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  inUse -= _msize(block);
  std::free(block);
}

void operator delete(void* block, size_t) noexcept {
  operator delete(block);
}
