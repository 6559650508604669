#include "comms/GenAlg.h"

#include <gtest/gtest.h>

namespace comms {
namespace {

TEST(TStack, PopsInReverseOrderOfPushes) {
  int a = 0, b = 0, c = 0;
  TStack stack;
  EXPECT_TRUE(stack.IsEmpty());
  stack.Push(&a);
  stack.Push(&b);
  stack.Push(nullptr);
  stack.Push(&c);
  EXPECT_FALSE(stack.IsEmpty());
  EXPECT_EQ(stack.Pop(), &c);
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.Pop(), &b);
  EXPECT_EQ(stack.Pop(), &a);
  EXPECT_TRUE(stack.IsEmpty());
}

TEST(TStack, PopOnEmptyRaisesAndLeavesTheStackUsable) {
  TStack stack;
  try {
    stack.Pop();
    FAIL() << "no exception";
  } catch (const EGenericAlg& e) {
    EXPECT_STREQ(e.what(), "Stack is empty");
  }
  int item = 0;
  stack.Push(&item);
  EXPECT_EQ(stack.Pop(), &item);
}

TEST(TStack, DestroysManyNodesWithoutTouchingTheItems) {
  TStack stack;
  for (int i = 0; i < 200000; ++i) stack.Push(reinterpret_cast<void*>(0x1000 + i));
}

}  // namespace
}  // namespace comms
