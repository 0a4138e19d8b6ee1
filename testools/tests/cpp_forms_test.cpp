// The C++ forms in TesTools.h over the C exports: results longer than the first buffer they
// try, and byte strings that hold NUL bytes, come back whole.
#include <gtest/gtest.h>

#include <string>

#include "TesTools.h"

namespace {

TEST(CppForms, LongResultsComeBackWhole) {
  TPacket full;
  full.Len = 256;
  for (int i = 0; i < 256; ++i) full.Data[i] = static_cast<uint8_t>(i);
  const std::string text = PacketToString(full);
  ASSERT_EQ(text.size(), 3u * 256u);
  EXPECT_EQ(text.substr(0, 9), "00_01_02_");
  EXPECT_EQ(text.substr(text.size() - 3), "FF_");

  const std::string long_text(1000, 'z');
  EXPECT_EQ(CopyStr(long_text), long_text);
  // At most 255 zeros: 256 bytes, exactly the size of the first buffer, which leaves no room
  // for the NUL there.
  EXPECT_EQ(LeadingZeros("7", 700), std::string(255, '0') + "7");
}

TEST(CppForms, ByteStringsKeepTheirNulBytes) {
  const std::string bytes("A\0B\0", 4);
  EXPECT_EQ(DOS2Win(bytes).size(), 4u);
  EXPECT_EQ(Win2DOS(bytes).size(), 4u);

  const int32_t handle = StringToIntegerAddress(bytes);
  std::string taken;
  EXPECT_TRUE(ExtractStringFromIntegerAddress(handle, 2, 2, taken));
  EXPECT_EQ(taken, std::string("\0B", 2));
  std::string rest;
  EXPECT_TRUE(IntegerAddressToString(handle, rest));
  EXPECT_EQ(rest, std::string("A\0", 2));

  std::string queue;
  DataToLIFOString(bytes.data(), 4, queue);
  EXPECT_EQ(queue, bytes);

  TPacket packet;
  SetCommandInPacket(packet, 0x0001, std::string("\0\0", 2));
  EXPECT_EQ(packet.Len, 6);
  EXPECT_EQ(packet.Data[5], 0x03);
}

}  // namespace
