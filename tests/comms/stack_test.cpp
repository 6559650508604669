#include "comms/GenAlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
  std::vector<int> items(200000, 7);
  {
    TStack stack;
    for (int& item : items) stack.Push(&item);
  }
  EXPECT_TRUE(std::all_of(items.begin(), items.end(), [](int item) { return item == 7; }));
}

}  // namespace
}  // namespace comms
