// Where the channel-label file is found: beside the program, then in the user's settings
// folder, then in the system's configuration folders; never in the working directory.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "app/station/LabelFolders.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/TempConfig.h"

namespace {

namespace fs = std::filesystem;

const char* ValueOrUnset(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

class LabelPlaceTest : public PanelTest {
 public:
  LabelPlaceTest() : savedWorkingDir_(fs::current_path()) {
    // The working directory holds label files in every place a relative path could reach;
    // none of them may ever be read.
    for (const char* place : {"Orvento.dat", "Orvento/Orvento.dat", "rel/Orvento/Orvento.dat"}) {
      PutLabels(root / "cwd" / place, "cwd");
    }
    fs::current_path(root / "cwd");
  }
  ~LabelPlaceTest() override { fs::current_path(savedWorkingDir_); }

  // A label file whose m1 names its place, so that the caption tells which file was read.
  static void PutLabels(const fs::path& path, const std::string& place) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "[frekvence]\nm1=" << place << "\n";
  }

  // The user's settings folder lies in the temporary XDG_CONFIG_HOME of the fixture's settings.
  const std::string configHome = std::getenv("XDG_CONFIG_HOME");
  // The system's folders and the working directory, apart from the program's and the user's.
  const fs::path root = fs::path(configHome) / "elsewhere";

 private:
  fs::path savedWorkingDir_;
};

TEST_F(LabelPlaceTest, TheFirstLabelFileFoundLabelsTheSecondBank) {
  const std::map<std::string, fs::path> places = {
      {"beside", fs::path(programDir) / "Orvento.dat"},
      {"user", fs::path(configHome) / "Orvento/Orvento.dat"},
      {"home", root / "home/.config/Orvento/Orvento.dat"},
      {"sys1", root / "sys1/Orvento/Orvento.dat"},
      {"sys2", root / "sys2/Orvento/Orvento.dat"},
  };
  const std::string bothSystemFolders = (root / "sys1").string() + ":" + (root / "sys2").string();
  const struct {
    std::set<std::string> files;
    std::set<std::string> folders;  // a folder named Orvento.dat stands there
    std::optional<std::string> configHome;
    std::optional<std::string> configDirs;
    std::string read;  // the place whose file labels the bank; empty for one bank
  } cases[] = {
      {{"beside", "user", "sys1"}, {}, configHome, bothSystemFolders, "beside"},
      {{"user", "sys1", "sys2"}, {}, configHome, bothSystemFolders, "user"},
      {{"sys1", "sys2"}, {}, configHome, bothSystemFolders, "sys1"},
      {{"sys2"}, {"user", "sys1"}, configHome, bothSystemFolders, "sys2"},
      {{"home"}, {}, std::nullopt, std::nullopt, "home"},
      {{"home", "user"}, {}, "rel", std::nullopt, "home"},   // a relative settings home is ignored
      {{}, {}, configHome, "rel:" + bothSystemFolders, ""},  // and so are relative system folders
      {{}, {}, configHome, std::nullopt, ""},
  };
  const TScopedEnv home("HOME", (root / "home").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read.empty() ? "no file" : c.read);
    for (const auto& name : c.files) PutLabels(places.at(name), name);
    for (const auto& name : c.folders) fs::create_directories(places.at(name));
    {
      const TScopedEnv settingsHome("XDG_CONFIG_HOME", ValueOrUnset(c.configHome));
      const TScopedEnv systemFolders("XDG_CONFIG_DIRS", ValueOrUnset(c.configDirs));
      TForm1& panel = Start();
      if (c.read.empty()) {
        EXPECT_FALSE(panel.MBt[1]->isVisibleTo(&panel));
      } else {
        EXPECT_TRUE(panel.MBt[1]->isVisibleTo(&panel));
        EXPECT_EQ(panel.MBt[1]->text().toStdString(), "M1 - " + c.read + " MHz");
      }
      Stop();
    }
    for (const auto& [name, path] : places) fs::remove_all(path);
  }
}

TEST_F(LabelPlaceTest, SystemFoldersFollowTheUserFolderWithEtcXdgByDefault) {
  const fs::path user = fs::path(configHome) / "Orvento";
  const struct {
    std::optional<std::string> configDirs;
    std::vector<fs::path> folders;
  } cases[] = {
      {std::nullopt, {user, "/etc/xdg/Orvento"}},
      {"", {user, "/etc/xdg/Orvento"}},
      {"/a:rel::/b/", {user, "/a/Orvento", "/b/Orvento"}},
      {":", {user}},
  };
  for (const auto& c : cases) {
    const TScopedEnv systemFolders("XDG_CONFIG_DIRS", ValueOrUnset(c.configDirs));
    EXPECT_EQ(LabelFileFolders(), c.folders) << c.configDirs.value_or("unset");
  }
}

}  // namespace
