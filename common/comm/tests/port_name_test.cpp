/*
 * Turns port names into device paths and splits name lists. A path starting with "/" is kept as
 * is, and a bare name such as ttyUSB0 gets "/dev/" in front. COMn becomes /dev/ttyS(n-1), for
 * example COM12 becomes ttyS11, unless the registry holds a string path for that name. A list is
 * split on CR and LF.
 */
#include <gtest/gtest.h>

#include "comm/port_name.h"
#include "platform/registry.h"
#include "test_support/scoped_registry_folder.h"

using namespace comm;

TEST(PortName, ResolvesPathsComNamesAndBareDeviceNames) {
  test_support::ScopedRegistryFolder registry;
  EXPECT_EQ(ResolvePortName("/dev/pts/7"), "/dev/pts/7");
  EXPECT_EQ(ResolvePortName("COM1"), "/dev/ttyS0");
  EXPECT_EQ(ResolvePortName("com12"), "/dev/ttyS11");
  EXPECT_EQ(ResolvePortName("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(ResolvePortName("COM0"), "/dev/COM0");  // no such COM port: never ttyS-1

  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(kSerialPortsKey, true));
  reg.WriteString("COM3", "/dev/ttyUSB1");
  // This value is an integer, not a path.
  reg.WriteInteger("COM4", 5);  // not a path: ignored
  EXPECT_EQ(ResolvePortName("COM3"), "/dev/ttyUSB1");
  EXPECT_EQ(ResolvePortName("com3"), "/dev/ttyUSB1");
  // The integer value is skipped, so COM4 falls back to ttyS3.
  EXPECT_EQ(ResolvePortName("COM4"), "/dev/ttyS3");
}

TEST(PortName, SplitsListsUpperCasingOnlyComNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitPortNameList("com3\r\nCOM4"), (V{"COM3", "COM4"}));
  // Empty entries are dropped and a lone CR also splits. Only the COM name is upper-cased; the
  // path and the bare name keep their case.
  EXPECT_EQ(SplitPortNameList("\n\ncom1\n\n/dev/ttyUSB0\rttyACM0\n"), (V{"COM1", "/dev/ttyUSB0", "ttyACM0"}));
  EXPECT_TRUE(SplitPortNameList("\r\n\n").empty());
}
