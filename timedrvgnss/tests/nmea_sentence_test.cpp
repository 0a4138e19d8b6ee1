// Clock extraction and the RMC and GSA display texts, on single sentences.
#include <gtest/gtest.h>

#include "gnss_test_support.h"
#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/nmea_views.h"

using namespace timedrvgnss;
using gnss_test::Sentence;

namespace {

// The buffer as the assembler hands it over: "$" to CR, without the LF.
std::string Buffer(const std::string& body) {
  std::string s = Sentence(body);
  s.pop_back();
  return s;
}

const std::string kRmc1994 = "GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";

}  // namespace

TEST(NmeaSentence, ClockExtractionAcceptsOnlyUsableRmcSentences) {
  struct Case {
    const char* name;
    std::string buffer;
    bool accepted;
  };
  std::string badDigit = Buffer(kRmc1994);
  badDigit[badDigit.size() - 2] = badDigit[badDigit.size() - 2] == '0' ? '1' : '0';
  // Its checksum is 0A: written in lower case, the letter must still count.
  std::string lowerHex = Buffer("GPRMC,123519.00,A,,,,,,,230394,,");
  EXPECT_EQ(lowerHex.substr(lowerHex.size() - 3, 2), "0A");
  lowerHex[lowerHex.size() - 2] = 'a';
  std::string wrongLowerHex = lowerHex;
  wrongLowerHex[wrongLowerHex.size() - 2] = 'b';
  const Case cases[] = {
      {"the GP example", Buffer(kRmc1994), true},
      {"one checksum digit changed", badDigit, false},
      {"status V", Buffer("GPRMC,123519.00,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), false},
      {"time without fraction", Buffer("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), false},
      {"another sentence type", Buffer("GPGSA,A,3,05,12,,,,,,,,,,,1.8,1.0,1.5"), false},
      {"RMC not at the third character", Buffer("RMCXX,123519.00,A,,,,,,,230394,,"), false},
      {"month 13", Buffer("GLRMC,123519.00,A,,,,,,,231394,,"), false},
      {"hour 25", Buffer("GLRMC,253519.00,A,,,,,,,230394,,"), false},
      {"date too short", Buffer("GLRMC,123519.00,A,,,,,,,2303,,"), false},
      {"lower-case checksum digits", lowerHex, true},
      {"a wrong lower-case checksum digit", wrongLowerHex, false},
      {"no checksum", "$GPRMC,123519.00,A,,,,,,,230394,,\r", false},
  };
  for (const Case& c : cases) {
    platform::DateTime utc = 0;
    EXPECT_EQ(ExtractReceiverClock(c.buffer, utc), c.accepted) << c.name;
  }
  platform::DateTime utc = 0;
  ASSERT_TRUE(ExtractReceiverClock(Buffer(kRmc1994), utc));
  EXPECT_EQ(platform::DateTimeToIsoText(utc), "2094-03-23 12:35:19.000");  // two-digit years are 20yy
  ASSERT_TRUE(ExtractReceiverClock(Buffer("GNRMC,055234.270,A,,,,,,,050826,,,A,V"), utc));
  EXPECT_EQ(platform::DateTimeToIsoText(utc), "2026-08-05 05:52:34.270");
}

TEST(NmeaSentence, RmcViewDecodesEveryFieldAndNamesWhatItCannotRead) {
  const platform::DateTime receipt = platform::EncodeDateTime(2026, 12, 12, 9, 5, 7, 42);
  TRmcDisplay d = RmcView(DisplayText(Buffer(kRmc1994)), receipt);
  EXPECT_EQ(d.InData, "12.12.2026");
  EXPECT_EQ(d.InTime, "09:05:07.042");
  EXPECT_EQ(d.System, "GPS");
  EXPECT_EQ(d.Time, "12:35:19.000");
  EXPECT_EQ(d.State, "Ok");
  EXPECT_EQ(d.H, "4807.038");
  EXPECT_EQ(d.HZV, "Север");
  EXPECT_EQ(d.HZVHint, "N");
  EXPECT_EQ(d.D, "01131.000");
  EXPECT_EQ(d.DZV, "Восток");
  EXPECT_EQ(d.Speed, "022.4");
  EXPECT_EQ(d.Kurs, "084.4");
  EXPECT_EQ(d.Date, "23.03.2094");  // the window shows 20yy, whatever the century
  EXPECT_EQ(d.Sklon, "003.1");
  EXPECT_EQ(d.ZV, "Неизвестно");  // the last field carries the checksum

  d = RmcView(DisplayText(Buffer("GLRMC,123519,V,,,,,,,2303941,,W,A")), receipt);
  EXPECT_EQ(d.System, "ГЛОНАСС");
  EXPECT_EQ(d.Time, "");
  EXPECT_EQ(d.State, "Недостоверно");
  EXPECT_EQ(d.HZV, "Неизвестно");
  EXPECT_EQ(d.Date, "");
  EXPECT_EQ(d.ZV, "Запад");
  EXPECT_EQ(RmcView("GN", receipt).System, "ГЛОНАСС + GPS");  // a cut sentence raises nothing
  EXPECT_EQ(RmcView("GARMC,,,", receipt).System, "Неизвестно");
}

TEST(NmeaSentence, GsaViewFillsTheColumnOfEachConstellation) {
  const platform::DateTime receipt = platform::EncodeDateTime(2026, 12, 12, 9, 5, 7, 42);
  TGsaDisplay d;
  d.SG[0] = "70";
  GsaView(DisplayText(Buffer("GPGSA,A,3,05,12,,,,,,,,,,,1.8,1.0,1.5")), receipt, d);
  EXPECT_EQ(d.Moment, "12.12.2026 09:05:07.042");
  EXPECT_EQ(d.SelMode, "Автоматический режим");
  EXPECT_EQ(d.Mode, "3D");
  EXPECT_EQ(d.S[0], "5");
  EXPECT_EQ(d.S[1], "12");
  for (int row = 2; row < kGsaSatelliteRows; ++row) EXPECT_EQ(d.S[row], "") << row;
  EXPECT_EQ(d.SG[0], "70");  // the GLONASS column is left alone
  EXPECT_EQ(d.SG[5], kNotFilled);
  EXPECT_EQ(d.PDOP, "1.8");
  EXPECT_EQ(d.HDOP, "1.0");
  EXPECT_EQ(d.VDOP, "1.5");

  GsaView(DisplayText(Buffer("GLGSA,,2,65,81,,,,,,,,,,,2.0,1.1,1.7")), receipt, d);
  EXPECT_EQ(d.System, "ГЛОНАСС");
  EXPECT_EQ(d.SelMode, "Неизвестно");
  EXPECT_EQ(d.Mode, "2D");
  EXPECT_EQ(d.SG[0], "65");
  EXPECT_EQ(d.SG[1], "81");
  EXPECT_EQ(d.SG[2], "");
  EXPECT_EQ(d.S[0], "5");  // the GPS column keeps the other sentence's satellites
  EXPECT_EQ(d.VDOP, "1.7");

  // Numbers of ten or more characters are still numbers; beyond 32 bits they are not.
  d.SG[3] = "99";
  GsaView(DisplayText(Buffer("GNGSA,A,3,0000000005,2147483647,00000000000000000070,2147483648,,,,,,,,,1,1,1")), receipt,
          d);
  EXPECT_EQ(d.S[0], "5");
  EXPECT_EQ(d.SG[1], "2147483647");
  EXPECT_EQ(d.SG[2], "70");
  EXPECT_EQ(d.SG[3], "");  // not a number after a GLONASS satellite: that column emptied

  GsaView(DisplayText(Buffer("GNGSA,M,1,,,,,,,,,,,,,9.9,9.9,9.9")), receipt, d);
  EXPECT_EQ(d.SelMode, "Ручной режим");
  EXPECT_EQ(d.Mode, "Неопределено");
  EXPECT_EQ(d.S[0], "");  // no satellite in the sentence: both cells of every row emptied
  EXPECT_EQ(d.SG[0], "");
}
