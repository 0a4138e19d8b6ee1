// Registry-backed configuration, each test in a private registry folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TesTools.h"
#include "platform/registry.h"
#include "test_support/scoped_registry_folder.h"
#include "testools/status_texts.h"

namespace {

// Each test gets its own ScopedRegistryFolder through folder_, so values written by one test are
// not seen by the next.
class Configuration : public ::testing::Test {
 protected:
  // Opens the key under HKEY_LOCAL_MACHINE, creating it when missing, and stores one value. A type
  // field of 4 goes through WriteInteger with the dword cast to int32, so 0xFFFFFFFF is stored as
  // -1; any other type is stored as text. A failed open ends only this helper, not the calling
  // test.
  void Write(const std::string& key, const platform::RegValue& value) {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(key, true)) << key;
    if (value.type == 4) registry.WriteInteger(value.name, static_cast<int32_t>(value.dword));
    else registry.WriteString(value.name, value.text);
  }
  // Copies each item's Text in index order, so a comparison checks the count and the order of the
  // lines.
  static std::vector<std::string> LinesOf(const TStringList& list) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < list.Count; ++i) lines.push_back(list.Items[i].Text);
    return lines;
  }

  test_support::ScopedRegistryFolder folder_;
  // The key the library reads under HKEY_LOCAL_MACHINE; tests append Config, BLD, ComServer\Ports
  // and Statuses to it.
  const std::string product_ = "Software\\Korvex\\TessaroSys";
};

using Lines = std::vector<std::string>;

}  // namespace

// The value name must be the id's decimal text exactly, so "07" does not match 7 and negative ids
// are named like "-3". On a miss the output text is left alone. A value named "8" that holds an
// integer makes the read throw instead of returning false.
TEST_F(Configuration, ParametersAreFoundByTheirExactDecimalName) {
  std::string text = "unchanged";
  EXPECT_FALSE(ParIdIndexOf(7, text)) << "no product key at all";
  Write(product_, platform::RegValue::String("07", "seven with a zero"));
  EXPECT_FALSE(ParIdIndexOf(7, text));
  EXPECT_EQ(text, "unchanged");
  Write(product_, platform::RegValue::String("7", "seven"));
  Write(product_, platform::RegValue::String("-3", "minus three"));
  EXPECT_TRUE(ParIdIndexOf(7, text));
  EXPECT_EQ(text, "seven");
  EXPECT_TRUE(ParIdIndexOf(-3, text));
  EXPECT_EQ(text, "minus three");
  Write(product_, platform::RegValue::Dword("8", 8));
  EXPECT_THROW(ParIdIndexOf(8, text), ERegistryException);
}

// Support is off only when TSRSupportsICR! holds 0. A missing key, a missing value and a nonzero
// value such as 2 all read as true.
TEST_F(Configuration, IcrSupportDefaultsToTrue) {
  EXPECT_TRUE(ThereIsICRSupport());
  Write(product_ + "\\Config", platform::RegValue::String("Other", "x"));
  EXPECT_TRUE(ThereIsICRSupport());
  Write(product_ + "\\Config", platform::RegValue::Dword("TSRSupportsICR!", 0));
  EXPECT_FALSE(ThereIsICRSupport());
  Write(product_ + "\\Config", platform::RegValue::Dword("TSRSupportsICR!", 2));
  EXPECT_TRUE(ThereIsICRSupport());
}

// With no BLD key the list is left as it was. Otherwise its old lines are dropped, and each subkey
// gets a line "name=DllFileName" with IdDriver in Object. B has no id, C has id -1 and D has an
// empty file name, so all three are left out, while E with id 0 stays.
TEST_F(Configuration, DriverLibrariesNeedAnIdentifierAndAFile) {
  TStringList list{0, 0, nullptr};
  TStringListAdd(&list, "kept when there is no BLD key", 1);
  FillBLDList(&list);
  EXPECT_EQ(LinesOf(list), Lines{"kept when there is no BLD key"});

  const std::string bld = product_ + "\\BLD\\";
  Write(bld + "A", platform::RegValue::Dword("IdDriver", 5));
  Write(bld + "A", platform::RegValue::String("DllFileName", "drv.dll"));
  Write(bld + "B", platform::RegValue::String("DllFileName", "no-id.dll"));  // IdDriver absent
  Write(bld + "C", platform::RegValue::Dword("IdDriver", static_cast<uint32_t>(-1)));
  Write(bld + "C", platform::RegValue::String("DllFileName", "minus-one.dll"));
  Write(bld + "D", platform::RegValue::Dword("IdDriver", 7));
  Write(bld + "D", platform::RegValue::String("DllFileName", ""));
  Write(bld + "E", platform::RegValue::Dword("IdDriver", 0));
  Write(bld + "E", platform::RegValue::String("DllFileName", "zero.dll"));
  FillBLDList(&list);
  EXPECT_EQ(LinesOf(list), (Lines{"A=drv.dll", "E=zero.dll"}));
  ASSERT_EQ(list.Count, 2);
  EXPECT_EQ(list.Items[0].Object, 5);
  EXPECT_EQ(list.Items[1].Object, 0);
  FillBLDList(nullptr);  // nothing to fill: no harm
  TStringListClear(&list);
}

// CreateAndReadPortList creates the list when the pointer is null and replaces its lines. It
// orders the values by the number in their names, with a name that is not a number counting as 0.
TEST_F(Configuration, PortsComeInNumericOrderAndAreRewrittenFromZero) {
  TStringList* ports = nullptr;
  CreateAndReadPortList(ports);
  ASSERT_NE(ports, nullptr);
  EXPECT_EQ(ports->Count, 0) << "no Ports key";

  const std::string key = product_ + "\\ComServer\\Ports";
  Write(key, platform::RegValue::String("10", "COM10"));
  Write(key, platform::RegValue::String("2", "COM2"));
  Write(key, platform::RegValue::String("1", "COM1"));
  Write(key, platform::RegValue::String("x", "not a number counts as 0"));
  TStringListAdd(ports, "old line", 0);
  CreateAndReadPortList(ports);
  EXPECT_EQ(LinesOf(*ports), (Lines{"not a number counts as 0", "COM1", "COM2", "COM10"}));

  TStringListClear(ports);
  for (const char* port : {"COM1", "COM2", "COM10"}) TStringListAdd(ports, port, 0);
  // Writing numbers the ports 0, 1, 2 in list order and drops the old names "10" and "x". It also
  // frees the list and nulls the pointer.
  WriteAndFreePortList(ports);
  EXPECT_EQ(ports, nullptr);
  platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKeyReadOnly(key));
  EXPECT_EQ(registry.GetValueNames(), (Lines{"0", "1", "2"}));
  EXPECT_EQ(registry.ReadString("2"), "COM10");
  registry.CloseKey();

  WriteAndFreePortList(ports);  // a null list stores nothing
  CreateAndReadPortList(ports);
  EXPECT_EQ(LinesOf(*ports), (Lines{"COM1", "COM2", "COM10"}));
  WriteAndFreePortList(ports);
}

// A null list returns the error code 0x80070057 and adds nothing. Status 0 gives its own text only
// when the flag is true. Set bits come out in ascending bit order: a bit with a built-in text
// gives that text, and any other bit gives the format with its number, "бит №%d" style when the
// format is empty.
TEST_F(Configuration, StatusTextsFromBuiltInsRegistryAndTheAbsentBitFormat) {
  TStringList list{0, 0, nullptr};
  EXPECT_EQ(TSRStatusToStringList(0, nullptr, true, 1, ""), static_cast<int32_t>(0x80070057u));
  EXPECT_EQ(TSRStatusToStringList(0, &list, true, 0, ""), 0);
  EXPECT_EQ(LinesOf(list), Lines{"Достоверное значение"});
  TStringListClear(&list);
  TSRStatusToStringList(0, &list, false, 0, "");
  EXPECT_EQ(list.Count, 0);
  TSRStatusToStringList(0, &list, true, (1ull << 1) | (1ull << 40), "");
  EXPECT_EQ(LinesOf(list), (Lines{"Сбой по питанию УСПД", "бит №40"}));
  TStringListClear(&list);
  TSRStatusToStringList(0, &list, true, (1ull << 63) | (1ull << 31), "bit %d is set, 100%%");
  EXPECT_EQ(LinesOf(list), (Lines{"Коммерческие данные", "bit 63 is set, 100%"}));
  TStringListClear(&list);

  // The registry replaces texts when the table is loaded (the library loads it once).
  const std::string key = product_ + "\\Statuses";
  Write(key, platform::RegValue::String("", "Всё хорошо"));
  Write(key, platform::RegValue::String("AbsentstatusFormat", "бит %s?"));
  Write(key, platform::RegValue::String("1", "Питание"));
  Write(key, platform::RegValue::Dword("2", 5));  // not a text: the built-in text stays
  const testools::StatusTexts texts = testools::StatusTexts::FromRegistry();
  // Bits 0 to 2 and 12 are set. Bit 1 takes the registry text, bit 2 keeps its built-in text
  // because "2" holds a number, and bit 12 uses the registry's absent-bit format.
  texts.AppendTo(&list, true, 0b111 | (1ull << 12), "");
  EXPECT_EQ(LinesOf(list), (Lines{"Элемент отсутствует", "Питание", "Перевод часов УСПД", "бит 12?"}));
  TStringListClear(&list);
  texts.AppendTo(&list, true, 0, "");
  EXPECT_EQ(LinesOf(list), Lines{"Всё хорошо"});
  TStringListClear(&list);
}

// Each conversion prints the number 40, whatever its letter: %x prints it in hex (28) and %s
// prints it as decimal. %n, %p and a lone % are copied unchanged, and %% gives one %.
TEST(StatusFormat, FormatsTakeOnlyTheNumber) {
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {{"бит №%.d", "бит №40"}, {"%5d|", "   40|"}, {"%-4d|", "40  |"}, {"%.4d", "0040"},
               {"%x", "28"},           {"%s %s", "40 40"},  {"%n %p %", "%n %p %"}, {"100%%", "100%"}};
  for (const Case& c : cases) EXPECT_EQ(testools::FormatWithNumber(c.format, 40), c.text) << c.format;
}

// The first call gives 130 and the 125 calls that follow give 131 to 255. After 255 the sequence
// wraps to 129, not to 130 or 0.
TEST(SequenceNumber, RunsFrom130To255ThenFrom129) {
  testools::SequenceNumber sequence;
  EXPECT_EQ(sequence.Next(), 130);
  int last = 130;
  for (int i = 0; i < 125; ++i) last = sequence.Next();
  EXPECT_EQ(last, 255);
  EXPECT_EQ(sequence.Next(), 129);
  EXPECT_EQ(sequence.Next(), 130);
  // The library's own sequence was loaded with the library and starts the same way.
  EXPECT_EQ(GetBLDMaket(), 130);
  EXPECT_EQ(GetBLDMaket(), 131);
}
