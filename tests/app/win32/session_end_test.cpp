#include <gtest/gtest.h>
#include <windows.h>

#include <QWidget>
#include <memory>

#include "app/SessionEnd.h"

namespace {

// A top-level window that records its destruction, which is where the panel saves.
class TRecordingWindow : public QWidget {
 public:
  explicit TRecordingWindow(bool& destroyed) : destroyed_(destroyed) {}
  ~TRecordingWindow() override { destroyed_ = true; }

 private:
  bool& destroyed_;
};

// Windows' messages reach a real window on the Windows platform, as at a logout.
class SessionEndTest : public ::testing::Test {
 protected:
  SessionEndTest() : window(std::make_unique<TRecordingWindow>(destroyed)) {
    window->show();
    hwnd = reinterpret_cast<HWND>(window->winId());
    CloseOnSessionEnd(window);
  }

  bool destroyed = false;
  std::unique_ptr<QWidget> window;
  HWND hwnd = nullptr;
};

// The reasons Windows gives: shutdown (none), logoff, an ending forced by the system.
class SessionEndReasonTest : public SessionEndTest, public ::testing::WithParamInterface<LPARAM> {};

TEST_P(SessionEndReasonTest, EndOfSessionDestroysWindowBeforeItIsAnswered) {
  EXPECT_TRUE(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, GetParam()));
  EXPECT_FALSE(destroyed) << "the query may still be called off";

  EXPECT_EQ(SendMessageW(hwnd, WM_ENDSESSION, TRUE, GetParam()), 0);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(window, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Reasons, SessionEndReasonTest,
                         ::testing::Values(LPARAM{0}, LPARAM{ENDSESSION_LOGOFF},
                                           LPARAM{ENDSESSION_CRITICAL}));

TEST_F(SessionEndTest, CalledOffSessionEndKeepsWindow) {
  SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(destroyed);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
}

}  // namespace
