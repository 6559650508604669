#include "comms/GenAlg.h"

namespace comms {

TStack::~TStack() {
  // Iterative, so that a stack of many thousand records does not recurse.
  while (top_ != nullptr) {
    TNode* next = top_->next;
    delete top_;
    top_ = next;
  }
}

void TStack::Push(void* item) {
  top_ = new TNode{item, top_};
}

void* TStack::Pop() {
  if (top_ == nullptr) throw EGenericAlg("Stack is empty");
  TNode* node = top_;
  void* item = node->item;
  top_ = node->next;
  delete node;
  return item;
}

}  // namespace comms
