#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>

#include "Waiter.h"
#include "comms/SyncEvent.h"

namespace comms {
namespace {

// Whether the thread sleeps in the kernel, as the system shows it: the third field of its
// stat line is S only while it is blocked in a wait.
bool Sleeps(long thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && line.compare(nameEnd, 4, ") S ") == 0;
}

struct TWakeCase {
  const char* name;
  TWaiter::TWait wait;  // blocks until the second event is signalled
  friend void PrintTo(const TWakeCase& c, std::ostream* out) { *out << c.name; }
};

class TSyncEventWake : public testing::TestWithParam<TWakeCase> {};

// The waiter is blocked before the other thread signals, so only Set's wake-up can end the
// wait, and the deadline fails a wait that it does not end.
TEST_P(TSyncEventWake, ABlockedWaiterWakesWhenAnotherThreadSignals) {
  const TWaiter::TWait& wait = GetParam().wait;
  TWaiter waiter([&wait](TWaiter::TShared& events) {
    events.systemId = ::gettid();
    return wait(events);
  });
  ASSERT_TRUE(WaitUntil([&] {
    const long thread = waiter.Events().systemId;
    return thread != 0 && Sleeps(thread);
  }));
  EXPECT_FALSE(waiter.Returned(std::chrono::milliseconds(0)));
  waiter.Events().second.Set();
  ASSERT_TRUE(waiter.Returned());
  EXPECT_EQ(waiter.Result(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, TSyncEventWake,
    testing::Values(TWakeCase{"Wait",
                              [](TWaiter::TShared& events) {
                                events.second.Wait();
                                return size_t{1};
                              }},
                    TWakeCase{"WaitForAny",
                              [](TWaiter::TShared& events) {
                                return TSyncEvent::WaitForAny({&events.first, &events.second});
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace comms
