#include "comms/GenAlg.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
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

// Runs `work` on a thread with a stack far smaller than the usual one.
void OnSmallStack(void (*work)()) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  const auto run = [](void* job) -> void* {
    reinterpret_cast<void (*)()>(job)();
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, run, reinterpret_cast<void*>(work)) == 0) {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attributes);
}

// A destruction that recursed once per node would overflow a small stack long before the
// last of this many nodes; the stack holds the items, never owns them. The child process
// turns an overflow into a failed exit instead of ending the whole run.
TEST(TStack, DestroysManyNodesOnASmallStackWithoutTouchingTheItems) {
  EXPECT_EXIT(
      {
        OnSmallStack([] {
          static std::vector<int> items(200000, 7);
          {
            TStack stack;
            for (int& item : items) stack.Push(&item);
          }
          const bool untouched =
              std::all_of(items.begin(), items.end(), [](int item) { return item == 7; });
          std::exit(untouched ? 0 : 1);
        });
        std::exit(2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace comms
