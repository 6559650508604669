// The channel the station was on, kept from one run to the next.
#include "station/StateFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Exception.h"
#include "tests/support/TempConfig.h"

namespace {

TEST(StateFile, KeepsTheChannelInTheServiceFolderElseInTheUsersStateFolder) {
  TTempFolder folder("orvento-state");
  {
    // The service folder is used as it is, while the user's state folder below gets an "orvento"
    // folder of its own.
    const TScopedEnv service("STATE_DIRECTORY", (folder.Path() / "svc").c_str());
    EXPECT_EQ(station::TStateFile().Path(), folder.Path() / "svc" / "channel");
  }
  {
    const TScopedEnv service("STATE_DIRECTORY", nullptr);
    const TScopedEnv state("XDG_STATE_HOME", folder.Path().c_str());
    EXPECT_EQ(station::TStateFile().Path(), folder.Path() / "orvento" / "channel");
    // A relative XDG_STATE_HOME is passed over in favour of HOME. The guards end in reverse order,
    // so the outer value comes back before the original one.
    const TScopedEnv relative("XDG_STATE_HOME", "relative/state");
    const TScopedEnv home("HOME", "/home/pi");
    EXPECT_EQ(station::TStateFile().Path(), "/home/pi/.local/state/orvento/channel");
  }
}

TEST(StateFile, SavesAndReadsBackEachChannelAndIgnoresWhatItCannotRead) {
  TTempFolder folder("orvento-state");
  // None of the three nested folders exists yet; the first Save has to make them.
  const station::TStateFile state(folder.Path() / "made" / "on" / "demand");
  EXPECT_EQ(state.Channel(), std::nullopt) << "nothing saved yet";
  // 9 and 10 lie on either side of the step from one digit to two.
  for (const int number : {0, 3, 9, 10, 19}) {
    state.Save(TChannel(number));
    EXPECT_EQ(state.Channel(), TChannel(number));
  }
  // Each text overwrites a file that last held channel 19, so an empty result also shows that no
  // earlier value is handed out.
  for (const char* garbage : {"", "Fx\n", "X3\n", "F33\n", "\xff\xfe"}) {
    std::ofstream(state.Path()) << garbage;
    EXPECT_EQ(state.Channel(), std::nullopt) << garbage;
  }
}

TEST(StateFile, AFolderThatCannotBeMadeIsReported) {
  TTempFolder folder("orvento-state");
  // A regular file takes the very path that Save needs as a folder.
  std::ofstream(folder.Path() / "file") << "in the way";
  const station::TStateFile state(folder.Path() / "file");
  try {
    state.Save(TChannel(3));
    FAIL() << "saved where no folder can be";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot save the channel in " + state.Path().string());
  }
}

}  // namespace
