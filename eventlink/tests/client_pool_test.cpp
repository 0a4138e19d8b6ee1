// The pool behind the exports: registry settings, default and by-address connections, and the
// settings lists of ChangeESParams.
#include "client_test_support.h"

using namespace clienttest;
using eventlink::ProcessPool;

namespace {

// Parse splits the text at line breaks, with or without a carriage return. A value is everything
// after the first '=', so "serverip=a=b" gives "a=b". Keys are matched without regard to case, and
// the earlier "serverip" line wins over "ServerIP=second". A missing key and an empty value both
// read as "".
TEST(SettingsList, ValuesComeFromTheFirstMatchingLineWithoutRegardToCase) {
  auto list = eventlink::TSettingsList::Parse("serverip=a=b\r\nServerIP=second\nEmpty=\nUserName=Иван");
  EXPECT_EQ(list.Value("ServerIP"), "a=b");
  EXPECT_EQ(list.Value("empty"), "");
  EXPECT_EQ(list.Value("Missing"), "");
  EXPECT_EQ(list.Value("USERNAME"), "Иван");
}

// Each key follows its own rule. An empty ConnectionName and a ServerPort that does not parse
// ("12x") keep the old values. An absent ServerIP is also kept. OBJChangeCode takes -3, and
// bIKMEventMode=2 gives false. UserName is taken even when absent. ProtocolOperatorId keeps 258
// mod 256 = 2. A non-numeric ProtocolPassword falls back to 5807, and an absent ProtocolBufferSize
// becomes 1024000.
TEST(SettingsList, ApplyingAListKeepsOrDefaultsEachKeyByItsRule) {
  eventlink::TConnectionConfig config;
  config.ConnectionName = "keep";
  config.ServerIP = "10.0.0.1";
  config.ServerPort = 2100;
  config.OBJChangeCode = 4;
  config.bIKMEventMode = true;
  config.UserName = "old";
  eventlink::ApplySettingsList(eventlink::TSettingsList::Parse(
      "ConnectionName=\nServerPort=12x\nOBJChangeCode=-3\nbIKMEventMode=2\nProtocolOperatorId=258\n"
      "ProtocolPassword=abc\nProtocolPort=9000"), config);
  EXPECT_EQ(config.ConnectionName, "keep");
  EXPECT_EQ(config.ServerIP, "10.0.0.1");
  EXPECT_EQ(config.ServerPort, 2100);
  EXPECT_EQ(config.OBJChangeCode, -3);
  EXPECT_FALSE(config.bIKMEventMode);
  EXPECT_EQ(config.UserName, "");  // always taken
  EXPECT_EQ(config.ProtocolOperatorId, 2);  // 258 kept in 8 bits
  EXPECT_EQ(config.ProtocolPassword, 5807);
  EXPECT_EQ(config.ProtocolPort, 9000);
  EXPECT_EQ(config.ProtocolBufferSize, 1024000);
}

// Each test starts from a fresh pool. TearDown rebuilds the pool and resets the process settings,
// so registry values and connections from one test do not reach the next.
class ConnectionPool : public ::testing::Test {
 protected:
  void SetUp() override { FreshPool(); }
  void TearDown() override {
    eventlink::RecreateProcessPool();
    eventlink::ProcessSettings() = eventlink::TProcessSettings{};
  }
};

TEST_F(ConnectionPool, RegistryGivesDefaultsAndWritesTheTwoMissingProcessValuesBack) {
  struct Case {
    std::function<void()> prepare;
    std::string ip;
    int32_t port;
  };
  const Case cases[] = {
      {[] {}, "127.0.0.1", 2024},
      {[] { WriteEventServerValue("ServerPort", 0); }, "127.0.0.1", 2024},
      {[] { WriteEventServerString("ServerIP", ""); WriteEventServerValue("ServerPort", 3100); }, "127.0.0.1", 3100},
      {[] { WriteEventServerString("ServerIP", "10.1.2.3"); }, "10.1.2.3", 2024},
  };
  for (const auto& c : cases) {
    FreshRegistry();
    c.prepare();
    eventlink::RecreateProcessPool();
    auto defaults = ProcessPool().DefaultsCopy();
    EXPECT_EQ(defaults.ServerIP, c.ip);
    EXPECT_EQ(defaults.ServerPort, c.port);
  }
  // The last case had the key: the two process values were written there.
  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly(eventlink::kEventServerKey));
  EXPECT_EQ(reg.ReadInteger("ClientBufSize"), 0);
  EXPECT_EQ(reg.ReadInteger("ClientAsyncResend"), 1);
}

// Values are read in a fixed order. ServerIP and ClientBufSize are read first. The text
// ClientAsyncResend is skipped, so it keeps 1. The text OBJChangeCode stops the reading, so
// bIKMEventMode=1 is never seen. ComputerName is still filled from the local machine.
TEST_F(ConnectionPool, AValueOfTheWrongTypeEndsTheReadingKeepingWhatWasRead) {
  WriteEventServerString("ServerIP", "10.9.9.9");
  WriteEventServerValue("ClientBufSize", 5000);
  WriteEventServerString("ClientAsyncResend", "not a number");  // ignored by itself
  WriteEventServerString("OBJChangeCode", "x");                 // ends the reading
  WriteEventServerValue("bIKMEventMode", 1);
  eventlink::RecreateProcessPool();
  auto defaults = ProcessPool().DefaultsCopy();
  EXPECT_EQ(defaults.ServerIP, "10.9.9.9");
  EXPECT_EQ(eventlink::ProcessSettings().ClientBufSize, 5000);
  EXPECT_EQ(eventlink::ProcessSettings().ClientAsyncResend, 1);
  EXPECT_FALSE(defaults.bIKMEventMode);
  EXPECT_EQ(defaults.ComputerName, eventlink::LocalComputerName());
}

// The first call caches the value, so a later registry write has no effect until
// ResetMaxSendFailsCount clears the cache.
TEST_F(ConnectionPool, MaxSendFailsCountIsReadOnceWith100WhenMissing) {
  EXPECT_EQ(eventlink::MaxSendFailsCount(), 100);
  WriteEventServerValue("MaxSendFailsCount", 7);
  EXPECT_EQ(eventlink::MaxSendFailsCount(), 100);
  eventlink::ResetMaxSendFailsCount();
  EXPECT_EQ(eventlink::MaxSendFailsCount(), 7);
}

// Both calls target the default address. The second finds the existing entry, so no second
// connection is made and no rename happens.
TEST_F(ConnectionPool, ConnectingTwiceKeepsOneConnectionAndItsFirstName) {
  ConnectToES_Ex("first");
  ConnectToES_Ex1("second", "user");
  EXPECT_EQ(ProcessPool().EntryCount(), 1u);
  EXPECT_EQ(ProcessPool().DefaultConnection()->ConnectionName(), "first");
}

TEST_F(ConnectionPool, AnExistingConnectionToTheDefaultAddressBecomesTheDefault) {
  ConnectToES_Multiple("other", "u", "10.0.0.5", 2024);
  EXPECT_EQ(ProcessPool().DefaultConnection(), nullptr);
  WriteEventServerString("ServerIP", "10.0.0.5");
  eventlink::RecreateProcessPool();
  ConnectToES_Multiple("other", "u", "10.0.0.5", 2024);
  ConnectToES_Ex("mine");
  EXPECT_EQ(ProcessPool().EntryCount(), 1u);
  EXPECT_EQ(ProcessPool().DefaultConnection(), ProcessPool().ConnectionFor("10.0.0.5"));
  EXPECT_EQ(ProcessPool().DefaultConnection()->ConnectionName(), "other");
}

// "server1" and "SERVER1" share one entry. It keeps the first spelling and the first port (2024),
// which is why the count drops to one after the mixed-case disconnect.
TEST_F(ConnectionPool, AddressesCompareWithoutRegardToCase) {
  ConnectToES_Multiple("a", "", "server1", 2024);
  ConnectToES_Multiple("b", "", "SERVER1", 2025);
  ConnectToES_Multiple("c", "", "alpha", 2024);
  EXPECT_EQ(ProcessPool().EntryAddresses(), (std::vector<std::string>{"alpha", "server1"}));
  EXPECT_EQ(ProcessPool().ConnectionFor("Server1")->Port(), 2024);
  DisconnectFromES_Multiple("SeRvEr1");
  EXPECT_EQ(ProcessPool().EntryCount(), 1u);
}

// The expired weak pointer shows that no owner of the connection is left after the disconnect,
// including the one the first send kept for this thread. Afterwards each export fails with its own
// value: 0 from sending, 1 from ChangeESParams and -1 from the protocol command.
TEST_F(ConnectionPool, AfterDisconnectTheExportsDoNothing) {
  ConnectToES_Ex("x");
  SendEventToES_Ex(1, 1, 1, 1, 1, 1, "t", 0, 0);  // the export remembers the connection
  std::weak_ptr<eventlink::TTCPClientSocket> connection = ProcessPool().DefaultConnection();
  DisconnectFromES_Ex();
  EXPECT_TRUE(connection.expired());
  EXPECT_EQ(ProcessPool().EntryCount(), 0u);
  EXPECT_EQ(SendEventToES_Ex(1, 1, 1, 1, 1, 1, "t", 0, 0), 0);
  EXPECT_FALSE(ESClientConnected());
  EvSubscribe(1, 1, 1, 1, 1, 1, nullptr, nullptr);
  EXPECT_EQ(ChangeESParams("ServerPort=1"), 1);
  EXPECT_EQ(SendRemoteProtocolS50Command(1, nullptr, 0, nullptr, nullptr, nullptr, -1), -1);
}

// A return of 1 means nothing was applied: without a connection, even the pool's defaults keep
// port 2024.
TEST_F(ConnectionPool, ChangeESParamsBeforeAnyConnectChangesNothing) {
  EXPECT_EQ(ChangeESParams("ServerPort=3000"), 1);
  EXPECT_EQ(ProcessPool().DefaultsCopy().ServerPort, 2024);
}

// The same connection object is rebuilt in place. The port comes from the list, the host stays at
// the default address, and UserName is cleared because it is always taken. Queued packets are
// dropped. A protocol channel is created with the default values 10100, 1, 5807 and 1024000.
TEST_F(ConnectionPool, ChangeESParamsRebuildsTheDefaultWithAChannelAndDiscardsPending) {
  ConnectToES_Ex1("x", "someone");
  for (int i = 0; i < 3; ++i) SendEventToES_Ex(1, i, 0, 5, 0, 0, "", 0, 0);
  auto connection = ProcessPool().DefaultConnection();
  EXPECT_GT(connection->PendingLength(), 0);
  EXPECT_EQ(ChangeESParams("ServerPort=3000"), 0);
  EXPECT_EQ(ProcessPool().DefaultConnection(), connection);
  EXPECT_EQ(connection->Port(), 3000);
  EXPECT_EQ(connection->Host(), "127.0.0.1");
  EXPECT_EQ(connection->UserName(), "");
  EXPECT_EQ(connection->PendingLength(), 0);
  auto channel = ProcessPool().DefaultProtocol();
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->Port(), 10100);
  EXPECT_EQ(channel->OperatorId(), 1);
  EXPECT_EQ(channel->Password(), 5807);
  EXPECT_EQ(channel->BufferSize(), 1024000);
}

// The list names the address of an existing non-default entry. That entry becomes the default and
// takes the new port, and the old default is removed until no owner is left. The second send
// proves the thread's remembered connection follows the replacement.
TEST_F(ConnectionPool, ChangeESParamsToAnotherConnectionsAddressReplacesTheDefault) {
  ConnectToES_Ex("default");
  ConnectToES_Multiple("other", "", "LOCALHOST", 2024);
  std::weak_ptr<eventlink::TTCPClientSocket> oldDefault = ProcessPool().DefaultConnection();
  auto other = ProcessPool().ConnectionFor("localhost");
  // Sending remembers the default on this thread; the replacement must still be followed.
  EXPECT_EQ(SendEventToES_Ex(1, 1, 0, 5, 0, 0, "", 0, 0), 0);
  EXPECT_GT(oldDefault.lock()->PendingLength(), 0);
  const int32_t otherPending = other->PendingLength();
  EXPECT_EQ(ChangeESParams("ServerIP=localhost\nServerPort=4000"), 0);
  EXPECT_EQ(ProcessPool().DefaultConnection(), other);
  EXPECT_EQ(ProcessPool().EntryCount(), 1u);
  EXPECT_TRUE(oldDefault.expired());
  EXPECT_EQ(other->Port(), 4000);
  EXPECT_EQ(SendEventToES_Ex(1, 2, 0, 5, 0, 0, "", 0, 0), 0);
  EXPECT_GT(other->PendingLength(), otherPending);
}

// The first argument plays no part here. The target is found by the list's ServerIP, and an
// address with no entry returns 1. The default keeps port 2024, and no protocol channel is created
// by this export.
TEST_F(ConnectionPool, ChangeESParamsMultipleSelectsByTheListsServerIP) {
  ConnectToES_Ex("default");
  ConnectToES_Multiple("other", "", "10.0.0.7", 2024);
  EXPECT_EQ(ChangeESParams_Multiple("ignored", "ServerIP=10.0.0.8"), 1);
  EXPECT_EQ(ChangeESParams_Multiple("ignored", "ServerIP=10.0.0.7\nServerPort=2100\nConnectionName=renamed"), 0);
  EXPECT_EQ(ProcessPool().ConnectionFor("10.0.0.7")->Port(), 2100);
  EXPECT_EQ(ProcessPool().ConnectionFor("10.0.0.7")->ConnectionName(), "renamed");
  EXPECT_EQ(ProcessPool().DefaultConnection()->Port(), 2024);
  EXPECT_EQ(ProcessPool().DefaultProtocol(), nullptr);
}

// A 0..2 array holds three items. Setting index 3 fails with -1. The number and text are freed
// before they are read back, yet they still read correctly, so the array keeps values of its own.
// AsString returns the full UTF-8 length, 12 bytes for six two-byte letters, but the 8-byte buffer
// receives only the first three letters (6 bytes). The unset item 2 is empty, and index 5 is out
// of range.
TEST(VariantExports, CCallersBuildAndReadValues) {
  ESVariant* array = ESVariantCreateArray(0, 2);
  ESVariant* number = ESVariantCreateInteger(13);
  ESVariant* text = ESVariantCreateString("привет");
  EXPECT_EQ(ESVariantArraySet(array, 0, number), 0);
  EXPECT_EQ(ESVariantArraySet(array, 1, text), 0);
  EXPECT_EQ(ESVariantArraySet(array, 3, text), -1);
  ESVariantFree(number);
  ESVariantFree(text);
  int32_t low = -1, high = -1, value = 0;
  ASSERT_EQ(ESVariantArrayBounds(array, &low, &high), 0);
  EXPECT_EQ(high, 2);
  EXPECT_EQ(ESVariantAsInteger(ESVariantArrayItem(array, 0), &value), 0);
  EXPECT_EQ(value, 13);
  char buf[8];
  EXPECT_EQ(ESVariantAsString(ESVariantArrayItem(array, 1), buf, sizeof buf), 12);
  EXPECT_EQ(std::string(buf, 6), "при");  // cut to the buffer
  EXPECT_EQ(ESVariantType(ESVariantArrayItem(array, 2)), ES_VT_EMPTY);
  EXPECT_EQ(ESVariantArrayItem(array, 5), nullptr);
  ESVariantFree(array);
}

}  // namespace
