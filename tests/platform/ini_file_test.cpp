/*
 * Checks what platform::TIniFile::ReadString returns for real files, from well-formed text to
 * random bytes. The parameterized test writes the exact content of a ReadCase into a fresh
 * temporary folder, reads one key from the section frekvence and compares the answer with the
 * expected text. Two further tests cover paths without a regular file and a file that appears
 * after the TIniFile object was made.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/TempConfig.h"

namespace {

using namespace std::string_literals;

// Passed in as the fallback. It differs from "", so a missing key can be told from one that is
// present but empty.
constexpr const char* kDefault = "(default)";

// A fresh folder for the files of one test, removed with everything in it afterwards.
class TempFolder {
 public:
  std::string File(const std::string& name) const { return (folder_.Path() / name).string(); }

 private:
  TTempFolder folder_{"ini_file_test"};
};

// Binary mode keeps line ends such as \r\n as given. The stream is a temporary that closes at the
// end of the statement, so the bytes are in the file before the caller reads it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomJunk(std::size_t size) {
  // With a fixed seed repeated calls give the same bytes, so a failing junk case can be run again.
  std::mt19937 generator(4);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string junk(size, '\0');
  for (char& c : junk) c = static_cast<char>(byte(generator));
  return junk;
}

struct ReadCase {
  const char* Name;
  std::string Content;
  const char* Key;
  std::string Expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.Name;
}

class IniFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniFileReadTest, ReadsValueOfKeyInSection) {
  const TempFolder folder;
  const std::string path = folder.File("Orvento.dat");
  WriteBytes(path, GetParam().Content);
  EXPECT_EQ(platform::TIniFile(path).ReadString("frekvence", GetParam().Key, kDefault),
            GetParam().Expected);
}

// "1\0002"s is three bytes, '1', zero and '2', since an octal escape takes at most three digits. A
// header without ']' leaves the current section open, so m1 after [broken still belongs to
// frekvence. A value of 5000 characters is cut to kIniMaxValueLength, and m2 on the next line must
// still be found.
INSTANTIATE_TEST_SUITE_P(
    Files, IniFileReadTest,
    ::testing::Values(
        ReadCase{"Plain", "[frekvence]\nm1=137,10\n", "m1", "137,10"},
        ReadCase{"NoFinalLineEnd", "[frekvence]\nm1=137,10", "m1", "137,10"},
        ReadCase{"EmptyFile", "", "m1", kDefault},
        ReadCase{"WithoutTheSection", "m1=137,10\n[other]\nm1=137,10\n", "m1", kDefault},
        ReadCase{"KeyOnlyInAnotherSection", "[frekvence]\nm2=a\n[other]\nm1=b\n", "m1", kDefault},
        ReadCase{"NamesIgnoreCaseAndBlanks", " \t[ FREKVENCE ] \nm0=x\n  M1 \t=  137,10 \t\n", "m1",
                 "137,10"},
        ReadCase{"CrLfLineEnds", "[frekvence]\r\nm1=137,10\r\nm2=137,20\r\n", "m1", "137,10"},
        ReadCase{"LastCrLfLine", "[frekvence]\r\nm1=137,10\r\n", "m1", "137,10"},
        ReadCase{"CommentLineIsNoKey", "[frekvence]\n ; m1=commented\n", "m1", kDefault},
        ReadCase{"CommentBeforeKey", "[frekvence]\n;m1=commented\nm1=real\n", "m1", "real"},
        ReadCase{"FirstOfDuplicateKeys", "[frekvence]\nm1=first\nM1=second\n", "m1", "first"},
        ReadCase{"FirstOfDuplicateSections", "[frekvence]\nm2=a\n[Frekvence]\nm1=b\n", "m1",
                 kDefault},
        ReadCase{"PresentButEmpty", "[frekvence]\nm1=\n", "m1", ""},
        ReadCase{"ValueWithEqualsSign", "[frekvence]\nm1=a=b\n", "m1", "a=b"},
        ReadCase{"EightBitBytesAndQuotesKept", "[frekvence]\nm1=\"137,10\xE8\xA9\x01\"\n", "m1",
                 "\"137,10\xE8\xA9\x01\""},
        ReadCase{"NulByteKept", "[frekvence]\nm1=1\0002\n"s, "m1", "1\0002"s},
        ReadCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[frekvence]\nm1=x\n", "m1", "x"},
        ReadCase{"KeyBeforeAnySection", "m1=x\n[frekvence]\nm2=y\n", "m1", kDefault},
        ReadCase{"UnclosedHeaderIsNoSection", "[frekvence]\n[broken\nm1=x\n", "m1", "x"},
        ReadCase{"LongValueCut", "[frekvence]\nm1=" + std::string(5000, '7') + "\nm2=after\n", "m1",
                 std::string(platform::kIniMaxValueLength, '7')},
        ReadCase{"KeyAfterLongLine", "[frekvence]\nm1=" + std::string(5000, '7') + "\nm2=after\n",
                 "m2", "after"},
        ReadCase{"LongLineWithoutEquals", "[frekvence]\n" + std::string(5000, 'x') + "\nm1=y\n",
                 "m1", "y"},
        ReadCase{"BinaryJunk", RandomJunk(65536), "m1", kDefault},
        ReadCase{"SectionAfterBinaryJunk", RandomJunk(65536) + "\n[frekvence]\nm1=x\n", "m1", "x"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(IniFileTest, NoRegularFileGivesDefault) {
  const TempFolder folder;
  const std::string missing = folder.File("missing.dat");
  const std::string directory = folder.File("directory.dat");
  std::filesystem::create_directory(directory);
  for (const std::string& path : {missing, directory}) {
    EXPECT_EQ(platform::TIniFile(path).ReadString("frekvence", "m1", kDefault), kDefault) << path;
  }
}

TEST(IniFileTest, ReadsTheFileAsItIsAtEachRead) {
  const TempFolder folder;
  const std::string path = folder.File("Orvento.dat");
  // Made before the file exists and used for both reads: the second read finds the new value only
  // if neither the constructor nor the first read fixes the content.
  const platform::TIniFile file(path);
  EXPECT_EQ(file.ReadString("frekvence", "m1", kDefault), kDefault);
  WriteBytes(path, "[frekvence]\nm1=137,10\n");
  EXPECT_EQ(file.ReadString("frekvence", "m1", kDefault), "137,10");
}

}  // namespace
