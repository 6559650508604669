#pragma once

#include "platform/Exception.h"

namespace comms {

class EGenericAlg : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// Last-in-first-out list of untyped pointers. It never owns what the pointers point to.
class TStack {
 public:
  TStack() = default;
  TStack(const TStack&) = delete;
  TStack& operator=(const TStack&) = delete;
  ~TStack();

  void Push(void* item);
  void* Pop();  // raises EGenericAlg "Stack is empty" when there is nothing to pop
  bool IsEmpty() const { return top_ == nullptr; }

 private:
  struct TNode {
    void* item;
    TNode* next;
  };
  TNode* top_ = nullptr;
};

}  // namespace comms
