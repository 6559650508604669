/*
 * Tests the settings store that platform::OpenSettingsStore returns, through the file it keeps
 * below the configuration home. The fixture points XDG_CONFIG_HOME into a temporary folder, and
 * most tests then put bytes in the settings file, read or write through a store, and compare the
 * file byte for byte. Further tests look at how a save reaches the disk: the old file is replaced
 * by a new one, its mode and a symbolic link survive, and a failed save leaves the old content and
 * no stray file. Failures are recognised by the message of ERegistryException.
 */
#include "platform/SettingsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ExceptionMessage.h"
#include "tests/support/TempConfig.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Makes every write to a regular file beyond a few bytes fail, as a full disk would.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit returns
  // an error that the store can report.
  FileSizeLimit() : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit tiny = old_;
    // Lowers the soft limit and leaves the hard one alone, since a process without privileges may
    // raise the soft limit again only up to the hard one.
    tiny.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~FileSizeLimit() {
    // The limit goes back first, so the default action of SIGXFSZ is not restored while the tiny
    // limit still holds.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  void (*oldHandler_)(int);
  rlimit old_{};
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hidden names are included, so a leftover temporary file shows up whatever it is called. The
// order is unspecified, which does not matter to callers that expect a single name.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Each test gets its own XDG_CONFIG_HOME; the settings folder inside it does not exist yet.
class SettingsStoreTest : public ::testing::Test {
 protected:
  fs::path ConfigHome() const { return temp_.Path() / "config"; }
  fs::path Folder() const { return ConfigHome() / "Orvento"; }
  fs::path File() const { return Folder() / "Orvento.conf"; }

  TTempFolder temp_{"settings_store_test"};

 private:
  // Must stay declared after temp_: members are initialized in that order, and ConfigHome() reads
  // temp_.
  TScopedEnv xdg_{"XDG_CONFIG_HOME", ConfigHome().c_str()};
};

// The store keeps its file in the configuration home: $XDG_CONFIG_HOME when it is absolute,
// else $HOME/.config.
TEST_F(SettingsStoreTest, FileFollowsXdgConfigHomeElseHome) {
  const fs::path home = temp_.Path() / "home";
  const TScopedEnv homeEnv("HOME", home.c_str());
  const fs::path fromHome = home / ".config/Orvento/Orvento.conf";
  // Keeps the text alive for the loop. ConfigHome() returns a temporary, so a pointer taken
  // straight from it would dangle.
  const std::string own = ConfigHome().string();
  const fs::path absolute = temp_.Path() / "xdg";
  struct Case {
    const char* Xdg;
    fs::path Expected;
  };
  for (const Case& c :
       {Case{own.c_str(), File()}, Case{absolute.c_str(), absolute / "Orvento/Orvento.conf"},
        Case{nullptr, fromHome}, Case{"", fromHome}, Case{"relative/path", fromHome}}) {
    SCOPED_TRACE(c.Xdg ? c.Xdg : "(unset)");
    const TScopedEnv xdg("XDG_CONFIG_HOME", c.Xdg);
    // Three cases expect the same path below HOME, so a file left by an earlier one would make the
    // check pass without a write.
    fs::remove(c.Expected);
    platform::OpenSettingsStore("Orvento")->WriteInteger("Formular", "Top", 1);
    EXPECT_TRUE(fs::exists(c.Expected));
  }
  // A relative value, if it were used, would create its folder in the working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(SettingsStoreTest, OpeningCreatesTheFolderButNoFile) {
  const auto store = platform::OpenSettingsStore("Orvento");
  EXPECT_TRUE(fs::is_directory(Folder()));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_EQ(store->ReadInteger("Formular", "Top", 111), 111);
}

TEST_F(SettingsStoreTest, FirstSaveWritesSectionThatReadsBack) {
  {
    // The inner scope destroys this store before the file is inspected, so the values checked
    // below come from the disk through a second store.
    const auto store = platform::OpenSettingsStore("Orvento");
    store->WriteInteger("Formular", "Top", 111);
    store->WriteInteger("Formular", "Left", 200);
    store->WriteInteger("Formular", "Width", 522);
    store->WriteInteger("Formular", "Height", 512);
    store->WriteInteger("Formular", "port", -1);
  }
  EXPECT_EQ(ReadBytes(File()), "[Formular]\nTop=111\nLeft=200\nWidth=522\nHeight=512\nport=-1\n");
  EXPECT_THAT(FolderEntries(Folder()), ::testing::ElementsAre("Orvento.conf"));

  const auto store = platform::OpenSettingsStore("Orvento");
  // The fallback 0 differs from the three values read here, so a match means the value was found.
  EXPECT_EQ(store->ReadInteger("Formular", "Top", 0), 111);
  EXPECT_EQ(store->ReadInteger("Formular", "Height", 0), 512);
  EXPECT_EQ(store->ReadInteger("Formular", "port", 0), -1);
}

struct ReadCase {
  const char* Name;
  std::string Content;
  int32_t Expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.Name;
}

// No ReadCase stores 7 under Top, so this result means the fallback was taken.
constexpr int32_t kDefault = 7;

// Uses WithParamInterface because TestWithParam derives from Test itself, and the fixture already
// brings that base.
class SettingsReadTest : public SettingsStoreTest,
                         public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ReadsTopOrDefault) {
  WriteBytes(File(), GetParam().Content);
  EXPECT_EQ(platform::OpenSettingsStore("Orvento")->ReadInteger("Formular", "Top", kDefault),
            GetParam().Expected);
}

// Leading spaces are accepted, but a trailing blank or a leading tab makes the number invalid and
// gives the default. The CR of a CRLF line end is not part of the value, so Top=42 still reads
// there. With two [Formular] sections only the first is searched, so a Top in the second is not
// found.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsReadTest,
    ::testing::Values(ReadCase{"Decimal", "[Formular]\nTop=42\n", 42},
                      ReadCase{"Negative", "[Formular]\nTop=-5\n", -5},
                      ReadCase{"Text", "[Formular]\nTop=abc\n", kDefault},
                      ReadCase{"Hex0x", "[Formular]\nTop=0x1F\n", 31},
                      ReadCase{"HexDollar", "[Formular]\nTop=$1F\n", 31},
                      ReadCase{"OutOfRange", "[Formular]\nTop=2147483648\n", kDefault},
                      ReadCase{"LeadingBlank", "[Formular]\nTop= 42\n", 42},
                      ReadCase{"BlanksAroundEquals", "[Formular]\nTop = 42\n", 42},
                      ReadCase{"TrailingBlank", "[Formular]\nTop=42 \n", kDefault},
                      ReadCase{"LeadingTab", "[Formular]\nTop=\t42\n", kDefault},
                      ReadCase{"CrLf", "[Formular]\r\nTop=42\r\n", 42},
                      ReadCase{"Empty", "[Formular]\nTop=\n", kDefault},
                      ReadCase{"EmptyFile", "", kDefault},
                      ReadCase{"BinaryFile", "\0\xFF\x01[Formular\r\r\n\xFE"s, kDefault},
                      ReadCase{"MissingKey", "[Formular]\nLeft=42\n", kDefault},
                      ReadCase{"MissingSection", "[Ports]\nTop=42\n", kDefault},
                      ReadCase{"OddCase", "[FORMULAR]\ntop=42\n", 42},
                      ReadCase{"FirstOfDuplicateKeys", "[Formular]\nTop=1\nTop=2\n", 1},
                      ReadCase{"FirstOfDuplicateSections",
                               "[Formular]\nLeft=1\n[Formular]\nTop=2\n", kDefault}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsStoreTest, UnreadableFileGivesDefaultsAndIsNeverReplaced) {
  fs::create_directories(File());  // a folder where the file should be
  const auto store = platform::OpenSettingsStore("Orvento");
  EXPECT_EQ(store->ReadInteger("Formular", "Top", kDefault), kDefault);
  // A file that cannot be read must not pass for an empty one, since saving on that basis would
  // replace whatever stands at the path.
  EXPECT_EQ(
      MessageOf<platform::ERegistryException>([&] { store->WriteInteger("Formular", "Top", 1); }),
      "Failed to set data for 'Top'");
  EXPECT_TRUE(fs::is_directory(File()));
}

struct EditCase {
  const char* Name;
  std::string Before;
  std::string After;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.Name;
}

class SettingsEditTest : public SettingsStoreTest,
                         public ::testing::WithParamInterface<EditCase> {};

// A new value takes the place of the old one and of the blanks behind it, while indentation and
// the spaces before the value stay: "  Top =  42 \t" becomes "  Top =  1".
TEST_P(SettingsEditTest, WritingTopKeepsEveryOtherByte) {
  WriteBytes(File(), GetParam().Before);
  platform::OpenSettingsStore("Orvento")->WriteInteger("Formular", "Top", 1);
  EXPECT_EQ(ReadBytes(File()), GetParam().After);
}

// A new key goes right after the last key of the first matching section, ahead of comments and
// blank lines, or after the header if there are no keys. A new section goes to the end, set off by
// one blank line that is added unless already there. After a last line ending in CR the added line
// end is \r\n, because with a bare \n that CR would become part of the line end and be lost from
// the value.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsEditTest,
    ::testing::Values(
        EditCase{"EmptyFile", "", "[Formular]\nTop=1\n"},
        EditCase{"ReplacedInPlace", "[Formular]\nLeft=2\nTop=42\nWidth=3\n",
                 "[Formular]\nLeft=2\nTop=1\nWidth=3\n"},
        EditCase{"LayoutAroundValueKept", "[Formular]\n  Top =  42 \t\n",
                 "[Formular]\n  Top =  1\n"},
        EditCase{"TabAfterEqualsReplaced", "[Formular]\nTop= \t 42\n", "[Formular]\nTop= 1\n"},
        EditCase{"EmptyValue", "[Formular]\nTop=\n", "[Formular]\nTop=1\n"},
        EditCase{"OddCaseKeptAndFirstDuplicateReplaced", "[FORMULAR]\ntop=5\nTop=6\n",
                 "[FORMULAR]\ntop=1\nTop=6\n"},
        EditCase{"NewKeyAfterLastKey", "[Formular]\nLeft=2\n; note\n\n[Ports]\nCOM1=/dev/ttyUSB0\n",
                 "[Formular]\nLeft=2\nTop=1\n; note\n\n[Ports]\nCOM1=/dev/ttyUSB0\n"},
        EditCase{"NewKeyInSectionWithoutKeys", "[Formular]\n\n[Ports]\n",
                 "[Formular]\nTop=1\n\n[Ports]\n"},
        EditCase{"NewKeyAfterHeaderWithoutLineEnd", "[Formular]", "[Formular]\nTop=1"},
        EditCase{"NewKeyInFirstOfDuplicateSections", "[Formular]\nLeft=2\n[Formular]\nTop=6\n",
                 "[Formular]\nLeft=2\nTop=1\n[Formular]\nTop=6\n"},
        EditCase{"NewSectionAtEnd", "[Ports]\nCOM1=/dev/ttyUSB0\n",
                 "[Ports]\nCOM1=/dev/ttyUSB0\n\n[Formular]\nTop=1\n"},
        EditCase{"NewSectionAfterBlankLine", "[Ports]\nCOM1=x\n\n",
                 "[Ports]\nCOM1=x\n\n[Formular]\nTop=1\n"},
        EditCase{"NewSectionAfterLastLineWithoutEnd", "[Ports]\nCOM1=x",
                 "[Ports]\nCOM1=x\n\n[Formular]\nTop=1\n"},
        // A CR that ends the file is part of the last value and stays so.
        EditCase{"NewSectionAfterLastLineEndingInCr", "[Ports]\nCOM1=x\r",
                 "[Ports]\nCOM1=x\r\r\n\n[Formular]\nTop=1\n"},
        EditCase{"NewKeyAfterLastLineEndingInCr", "[Formular]\nLeft=2\r",
                 "[Formular]\nLeft=2\r\r\nTop=1"},
        EditCase{"NewSectionInCrLfFile", "[Ports]\r\nCOM1=x\r\n",
                 "[Ports]\r\nCOM1=x\r\n\r\n[Formular]\r\nTop=1\r\n"},
        EditCase{"KeyOutsideSectionsUntouched", "Top=9\n", "Top=9\n\n[Formular]\nTop=1\n"},
        EditCase{"ByteOrderMarkAndJunkKept", "\xEF\xBB\xBFjunk\x01\xFF\n[Formular]\nTop=5\n",
                 "\xEF\xBB\xBFjunk\x01\xFF\n[Formular]\nTop=1\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsStoreTest, SavingKeepsPortsCommentsAndLineEnds) {
  const std::string before =
      "; panel settings\r\n"
      "\r\n"
      "[Ports]\r\n"
      "COM1=/dev/ttyUSB0\r\n"
      "com2 = /dev/ttyACM0 \r\n"
      "\r\n"
      "[formular]\r\n"
      "TOP = 5\r\n"
      "; kept\r\n"
      "Width=300\r\n"
      "\r\n"
      "[Other]\r\n"
      "x=\xE8\xE9";
  WriteBytes(File(), before);
  {
    const auto store = platform::OpenSettingsStore("Orvento");
    store->WriteInteger("Formular", "Top", 111);
    store->WriteInteger("Formular", "Width", 522);
    store->WriteInteger("Formular", "Height", 512);
  }
  // The three writes build on each other: Height is new and lands after Width, the last key of the
  // section. The spelling [formular] and TOP stays, and the last line still has no line end.
  EXPECT_EQ(ReadBytes(File()),
            "; panel settings\r\n"
            "\r\n"
            "[Ports]\r\n"
            "COM1=/dev/ttyUSB0\r\n"
            "com2 = /dev/ttyACM0 \r\n"
            "\r\n"
            "[formular]\r\n"
            "TOP = 111\r\n"
            "; kept\r\n"
            "Width=522\r\n"
            "Height=512\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=\xE8\xE9");
  const auto store = platform::OpenSettingsStore("Orvento");
  EXPECT_EQ(store->ReadString("Ports", "COM1", ""), "/dev/ttyUSB0");
  EXPECT_EQ(store->ReadString("Ports", "COM3", "/dev/ttyS2"), "/dev/ttyS2");
}

TEST_F(SettingsStoreTest, WriteReplacesFileKeepingItsMode) {
  WriteBytes(File(), "[Formular]\nTop=5\n");
  // 0640 differs from 0600 and from the 0644 that new files commonly get, so finding it again
  // shows that the mode was carried over.
  ASSERT_EQ(chmod(File().c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(stat(File().c_str(), &before), 0);

  platform::OpenSettingsStore("Orvento")->WriteInteger("Formular", "Top", 1);

  struct stat after {};
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  // The old file still exists while its replacement is created, so the two cannot share an inode
  // number.
  EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place instead of replaced";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_THAT(FolderEntries(Folder()), ::testing::ElementsAre("Orvento.conf"));
}

TEST_F(SettingsStoreTest, SymlinkedFileStaysLinkAndItsTargetIsReplaced) {
  const fs::path target = temp_.Path() / "dotfiles" / "orvento.conf";
  WriteBytes(target, "[Ports]\nCOM1=/dev/ttyUSB0\n");
  fs::create_directories(Folder());
  fs::create_symlink(target, File());

  platform::OpenSettingsStore("Orvento")->WriteInteger("Formular", "Top", 1);

  // Renaming a new file onto the link's own path would have turned the link into a regular file.
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadBytes(target), "[Ports]\nCOM1=/dev/ttyUSB0\n\n[Formular]\nTop=1\n");
  EXPECT_THAT(FolderEntries(target.parent_path()), ::testing::ElementsAre("orvento.conf"));
}

TEST_F(SettingsStoreTest, FolderThatCannotBeCreatedFailsOnlyWhenWriting) {
  // A regular file as configuration home makes creating a folder below it fail, even for the
  // superuser.
  const fs::path blocker = temp_.Path() / "not-a-folder";
  WriteBytes(blocker, "");
  const TScopedEnv xdg("XDG_CONFIG_HOME", blocker.c_str());

  const auto store = platform::OpenSettingsStore("Orvento");
  EXPECT_EQ(store->ReadInteger("Formular", "Top", kDefault), kDefault);
  EXPECT_EQ(
      MessageOf<platform::ERegistryException>([&] { store->WriteInteger("Formular", "Top", 1); }),
      "Failed to create key Orvento");
}

// A write that cannot complete leaves the old file whole and no temporary file behind; the
// message names the section when it had to be created, else the value.
TEST_F(SettingsStoreTest, FailedWriteLeavesOldFile) {
  struct Case {
    std::string Content;
    const char* Message;
  };
  // The first content lacks [Formular], so the save has to create the section; the second only
  // replaces a value.
  for (const Case& c : {Case{"[Ports]\nCOM1=/dev/ttyUSB0\n", "Failed to create key Formular"},
                        Case{"[Formular]\nTop=5\n", "Failed to set data for 'Top'"}}) {
    WriteBytes(File(), c.Content);
    const auto store = platform::OpenSettingsStore("Orvento");
    EXPECT_EQ(MessageOf<platform::ERegistryException>([&] {
                // Lives inside the lambda so that the limit covers this write alone. Unwinding
                // lifts it before the next case writes its content, which is longer than four
                // bytes.
                const FileSizeLimit limit;
                store->WriteInteger("Formular", "Top", 1);
              }),
              c.Message);
    EXPECT_EQ(ReadBytes(File()), c.Content);
    EXPECT_THAT(FolderEntries(Folder()), ::testing::ElementsAre("Orvento.conf"));
  }
}

}  // namespace
