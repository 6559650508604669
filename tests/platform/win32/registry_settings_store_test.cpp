// The settings store against the real registry: each test starts with no HKCU\Orvento.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/win32/WideText.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/TempConfig.h"
#include "tests/support/win32/ScratchRegistryKey.h"

namespace {

using TValue = TScratchRegistryKey::TValue;

// The fixture's registry_ and each store opened below share this key name, so raw data put through
// registry_ is what a store reads, and a store's writes can be inspected raw.
constexpr const char* kKey = "Orvento";
// No stored value in these tests reads as 7, so getting 7 back shows that the default was taken
// and nothing was parsed.
constexpr int32_t kDefault = 7;

// Text data with its terminating zero; cases about unterminated data call TextData with false
// instead.
std::vector<BYTE> Text(const std::wstring& text) {
  return TextData(text, true);
}

// Copies one byte per char, zeros included. A literal with zeros inside needs an explicit length:
// std::string("\x2A\0\0\0", 4) gives four bytes, but without the 4 it would end after the first.
std::vector<BYTE> Bytes(const std::string& bytes) {
  return {bytes.begin(), bytes.end()};
}

// registry_ is built anew for each test, before the body runs, so no test sees values left by
// another. Tests set up through it before or after opening a store, depending on which state the
// store has to meet.
class RegistrySettingsStoreTest : public ::testing::Test {
 protected:
  TScratchRegistryKey registry_{kKey};
};

TEST_F(RegistrySettingsStoreTest, OpeningCreatesTheProgramKeyButNoSubkey) {
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_TRUE(registry_.Exists(""));
  EXPECT_EQ(store->ReadInteger("Formular", "Top", 111), 111);
  EXPECT_FALSE(registry_.Exists("Formular")) << "reading never creates the subkey";
}

TEST_F(RegistrySettingsStoreTest, SavedValuesAreDecimalTextWithoutTerminatingZero) {
  {
    // The inner scope destroys this store before another is opened, so the values read back below
    // must come from the registry and not from anything the writer held.
    const auto store = platform::OpenSettingsStore(kKey);
    store->WriteInteger("Formular", "Top", 111);
    store->WriteInteger("Formular", "Left", -20);
    store->WriteInteger("Formular", "Width", 522);
    // The lowest int32 has no positive counterpart in 32 bits, so a conversion that negated first
    // would overflow here.
    store->WriteInteger("Formular", "Height", INT32_MIN);
    store->WriteInteger("Formular", "port", -1);
  }
  const struct {
    const char* name;
    const wchar_t* text;
  } cases[] = {{"Top", L"111"},
               {"Left", L"-20"},
               {"Width", L"522"},
               {"Height", L"-2147483648"},
               {"port", L"-1"}};
  const auto store = platform::OpenSettingsStore(kKey);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TValue> raw = registry_.Get("Formular", c.name);
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->Type, static_cast<DWORD>(REG_SZ));
    // For 111 this means six bytes, two for each digit; a terminating zero would make it eight.
    EXPECT_EQ(raw->Data, TextData(c.text, false)) << "the digits alone, no zero after them";
    EXPECT_EQ(store->ReadInteger("Formular", c.name, kDefault),
              std::stoi(platform::Narrow(c.text)));
  }
}

TEST_F(RegistrySettingsStoreTest, WritingReplacesAValueOfAnyType) {
  // The bytes 2A 00 00 00 are the number 42 in little-endian order. The write must replace the
  // type along with the data, or the text would be left marked as a number.
  registry_.Put("Formular", "Top", {REG_DWORD, Bytes(std::string("\x2A\0\0\0", 4))});
  platform::OpenSettingsStore(kKey)->WriteInteger("Formular", "Top", 5);
  EXPECT_EQ(registry_.Get("Formular", "Top")->Type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(platform::OpenSettingsStore(kKey)->ReadInteger("Formular", "Top", kDefault), 5);
}

// Name also becomes the test's name in the suite below, so it must be unique and made of letters
// and digits.
struct ReadCase {
  const char* Name;
  TValue Stored;
  int32_t Expected;
};

// Must stay in the namespace of ReadCase, where googletest finds it by argument lookup; without it
// a case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.Name;
}

class RegistryReadTest : public RegistrySettingsStoreTest,
                         public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryReadTest, ReadsTopOrDefault) {
  registry_.Put("Formular", "Top", GetParam().Stored);
  // Shows that the registry kept odd data unchanged, with no zero added or byte trimmed, so the
  // result below is down to the store's reading alone.
  ASSERT_EQ(registry_.Get("Formular", "Top")->Data, GetParam().Stored.Data) << "stored as given";
  EXPECT_EQ(platform::OpenSettingsStore(kKey)->ReadInteger("Formular", "Top", kDefault),
            GetParam().Expected);
}

// Hexadecimal text may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal 2147483648 is one
// past the largest int32 and gives the default. In OddByteLeftOver the five bytes 34 00 32 00 39
// hold two whole characters, 42, and the last byte is dropped. The split literals keep the digit
// after \0 from joining the escape as an octal digit. NoDataOfAnotherType gives the default
// although a number with data is an error for ReadInteger: empty data counts as no value whatever
// its type.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryReadTest,
    ::testing::Values(ReadCase{"Decimal", {REG_SZ, Text(L"42")}, 42},
                      ReadCase{"WithoutTerminatingZero", {REG_SZ, TextData(L"42", false)}, 42},
                      ReadCase{"Negative", {REG_SZ, Text(L"-5")}, -5},
                      ReadCase{"Hex0x", {REG_SZ, Text(L"0x1F")}, 31},
                      ReadCase{"HexDollar", {REG_SZ, Text(L"$1F")}, 31},
                      ReadCase{"AllBitsSet", {REG_SZ, Text(L"$FFFFFFFF")}, -1},
                      ReadCase{"LeadingSpace", {REG_SZ, Text(L" 42")}, 42},
                      ReadCase{"TrailingSpace", {REG_SZ, Text(L"42 ")}, kDefault},
                      ReadCase{"NotANumber", {REG_SZ, Text(L"abc")}, kDefault},
                      ReadCase{"OutOfRange", {REG_SZ, Text(L"2147483648")}, kDefault},
                      ReadCase{"EndsAtFirstZero",
                               {REG_SZ, TextData(std::wstring(L"4\0"
                                                              L"2",
                                                              3),
                                                 false)},
                               4},
                      ReadCase{"OnlyAZero", {REG_SZ, Text(L"")}, kDefault},
                      ReadCase{"OddByteLeftOver",
                               {REG_SZ, Bytes(std::string("4\0"
                                                          "2\0"
                                                          "9",
                                                          5))},
                               42},
                      ReadCase{"ExpandableText", {REG_EXPAND_SZ, Text(L"42")}, 42},
                      ReadCase{"NoData", {REG_SZ, {}}, kDefault},
                      ReadCase{"NoDataOfAnotherType", {REG_DWORD, {}}, kDefault}),
    [](const auto& info) { return std::string(info.param.Name); });

// The program's own integers may be numbers as well as text; every other kind of data is still
// an error, and the integers whose form is fixed as text still take no numbers.
TEST_F(RegistrySettingsStoreTest, OwnIntegersMayBeStoredAsNumbers) {
  // Takes the number's bytes as they lie in memory, so 50000 (0xC350) becomes 50 C3 00 00. The
  // size is passed because the zero bytes would otherwise end the string.
  const auto dword = [](DWORD number) {
    return Bytes(std::string(reinterpret_cast<const char*>(&number), sizeof number));
  };
  // A stored number is unsigned, so from 0x80000000 up it does not fit and gives the default:
  // 0xFFFFFFFF reads as 7 here, not as -1 like the text $FFFFFFFF. The short data is two bytes
  // where four are needed.
  const struct {
    const char* name;
    TValue stored;
    int32_t expected;
  } cases[] = {
      {"number", {REG_DWORD, dword(50000)}, 50000},
      {"zero", {REG_DWORD, dword(0)}, 0},
      {"largest", {REG_DWORD, dword(INT32_MAX)}, INT32_MAX},
      {"beyond int32", {REG_DWORD, dword(0x80000000u)}, kDefault},
      {"all bits set", {REG_DWORD, dword(0xFFFFFFFFu)}, kDefault},
      {"short data", {REG_DWORD, Bytes("42")}, kDefault},
      {"text", {REG_SZ, Text(L"42")}, 42},
      {"text, no number", {REG_SZ, Text(L"wide")}, kDefault},
  };
  // One store serves the whole loop while the value changes beneath it, so each read must fetch
  // the present data.
  const auto store = platform::OpenSettingsStore(kKey);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry_.Put("Remote", "Tolerance", c.stored);
    EXPECT_EQ(store->ReadTextOrNumber("Remote", "Tolerance", kDefault), c.expected);
  }
  registry_.Put("Remote", "Tolerance", {REG_QWORD, Bytes(std::string(8, '\0'))});
  EXPECT_EQ(MessageOf<platform::ERegistryException>(
                [&] { store->ReadTextOrNumber("Remote", "Tolerance", kDefault); }),
            "Invalid data type for 'Tolerance'");
  // The form that ReadTextOrNumber accepts for Tolerance is refused by ReadInteger: the method
  // called decides, not the stored data.
  registry_.Put("Formular", "Top", {REG_DWORD, dword(40)});
  EXPECT_EQ(MessageOf<platform::ERegistryException>(
                [&] { store->ReadInteger("Formular", "Top", kDefault); }),
            "Invalid data type for 'Top'");
}

TEST_F(RegistrySettingsStoreTest, MissingValueOrSubkeyGivesTheDefault) {
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_EQ(store->ReadInteger("Formular", "Top", kDefault), kDefault);
  // This brings the subkey into being, so the next read meets a missing value where the first met
  // a missing subkey.
  registry_.PutText("Formular", "Left", "42");
  EXPECT_EQ(store->ReadInteger("Formular", "Top", kDefault), kDefault);
  EXPECT_EQ(store->ReadInteger("formular", "LEFT", kDefault), 42) << "names ignore letter case";
}

TEST_F(RegistrySettingsStoreTest, DataOfAnyTypeButTextIsAnError) {
  // The first three would pass for 42 and the last for 0 if the type were ignored, so only the
  // type can cause the error. The multi case ends in two zeros, one from the literal and one from
  // TextData, as a list of strings must.
  const struct {
    const char* name;
    TValue stored;
  } cases[] = {
      {"dword", {REG_DWORD, Bytes(std::string("\x2A\0\0\0", 4))}},
      {"binary", {REG_BINARY, Bytes("42")}},
      {"multi", {REG_MULTI_SZ, TextData(std::wstring(L"42\0", 3), true)}},
      {"qword", {REG_QWORD, Bytes(std::string(8, '\0'))}},
  };
  const auto store = platform::OpenSettingsStore(kKey);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registry_.Put("Formular", "Top", c.stored);
    EXPECT_EQ(MessageOf<platform::ERegistryException>(
                  [&] { store->ReadInteger("Formular", "Top", kDefault); }),
              "Invalid data type for 'Top'");
    EXPECT_EQ(
        MessageOf<platform::ERegistryException>([&] { store->ReadString("Formular", "Top", "x"); }),
        "Invalid data type for 'Top'");
  }
}

// Each read passes the port's own name as the default, so a port without an entry, COM4 here,
// stands for itself.
TEST_F(RegistrySettingsStoreTest, PortsMapComPortsToAnyPort) {
  registry_.PutText("Ports", "COM1", "COM12");
  registry_.Put("Ports", "COM2", {REG_SZ, TextData(L"COM5", false)});
  registry_.PutText("Ports", "COM3", "");
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_EQ(store->ReadString("Ports", "COM1", "COM1"), "COM12");
  EXPECT_EQ(store->ReadString("Ports", "COM2", "COM2"), "COM5");
  EXPECT_EQ(store->ReadString("Ports", "COM3", "COM3"), "") << "an empty entry is kept";
  EXPECT_EQ(store->ReadString("Ports", "COM4", "COM4"), "COM4");
}

TEST_F(RegistrySettingsStoreTest, TextInTheAnsiCodePageReadsBackAsItsBytes) {
  // U+00E9 is a single byte in every Western code page wine or Windows is likely to use.
  registry_.Put("Ports", "COM1", {REG_SZ, Text(L"caf\u00E9")});
  const std::string expected = platform::Narrow(L"caf\u00E9");
  // Stops the test under a code page that needs more than one byte for the accented letter; UTF-8
  // would give five bytes in all.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(platform::OpenSettingsStore(kKey)->ReadString("Ports", "COM1", ""), expected);
}

TEST_F(RegistrySettingsStoreTest, ExpandableTextIsTakenAsStored) {
  // With the variable set to 42, expanding the text would make the integer read succeed, so
  // getting the default proves that the percent signs were left alone.
  const TScopedEnv top("ORVENTO_TEST_TOP", "42");
  registry_.Put("Formular", "Top", {REG_EXPAND_SZ, Text(L"%ORVENTO_TEST_TOP%")});
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_EQ(store->ReadInteger("Formular", "Top", kDefault), kDefault);
  EXPECT_EQ(store->ReadString("Formular", "Top", ""), "%ORVENTO_TEST_TOP%");
}

// A lasting subkey cannot be made under a volatile key: the refusal any registry gives.
TEST_F(RegistrySettingsStoreTest, SubkeyThatCannotBeCreatedIsReportedByName) {
  registry_.MakeVolatile();
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_EQ(
      MessageOf<platform::ERegistryException>([&] { store->WriteInteger("Formular", "Top", 1); }),
      "Failed to create key Formular");
  EXPECT_FALSE(registry_.Exists("Formular"));
}

TEST_F(RegistrySettingsStoreTest, ProgramKeyThatCannotBeOpenedGivesDefaultsAndFailsToSave) {
  // Opening still succeeds and reads fall back to their defaults; the failure surfaces at the
  // first write, and names the program key rather than the subkey.
  registry_.MakeUnreachable();
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_EQ(store->ReadInteger("Formular", "Top", kDefault), kDefault);
  EXPECT_EQ(store->ReadString("Ports", "COM1", "COM1"), "COM1");
  EXPECT_EQ(
      MessageOf<platform::ERegistryException>([&] { store->WriteInteger("Formular", "Top", 1); }),
      "Failed to create key Orvento");
}

// Value names are limited to 16383 characters.
TEST_F(RegistrySettingsStoreTest, ValueThatCannotBeWrittenIsReportedByName) {
  // One character over the limit.
  const std::string name(16384, 'n');
  const auto store = platform::OpenSettingsStore(kKey);
  EXPECT_EQ(
      MessageOf<platform::ERegistryException>([&] { store->WriteInteger("Formular", name, 1); }),
      "Failed to set data for '" + name + "'");
  // The store stays usable after the failed write, and the listing shows that the refused value
  // left nothing behind.
  store->WriteInteger("Formular", "Top", 1);
  EXPECT_EQ(registry_.Texts("Formular"), (std::map<std::string, std::string>{{"Top", "1"}}));
}

}  // namespace
