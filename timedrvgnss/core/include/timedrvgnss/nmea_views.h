#pragma once
// The texts of the window's RMC and GSA displays, decoded from a sentence's display text.
// Window-free: the window only copies these texts into its cells.
#include <array>
#include <string>

#include "platform/datetime.h"

namespace timedrvgnss {

// What every display cell shows until it is first filled.
inline constexpr const char* kNotFilled = "------";
inline constexpr int kGsaSatelliteRows = 12;

struct TRmcDisplay {
  std::string InData, InTime, System, Time, State, H, HZV, D, DZV, Speed, Kurs, Date, Sklon, ZV;
  // The raw hemisphere fields ("N", "E", ...), kept as the hemisphere cells' hints.
  std::string HZVHint, DZVHint;
};

struct TGsaDisplay {
  std::string Moment = kNotFilled, System = kNotFilled, SelMode = kNotFilled, Mode = kNotFilled;
  std::string PDOP = kNotFilled, HDOP = kNotFilled, VDOP = kNotFilled;
  std::array<std::string, kGsaSatelliteRows> S, SG;  // GPS and GLONASS cell of each row
  TGsaDisplay() {
    S.fill(kNotFilled);
    SG.fill(kNotFilled);
  }
};

// Every cell of the RMC display; `receipt` is the computer's time at the start of the display.
TRmcDisplay RmcView(const std::string& displayText, platform::DateTime receipt);
// Updates the GSA display: satellite cells of the other constellation keep what they showed.
void GsaView(const std::string& displayText, platform::DateTime receipt, TGsaDisplay& display);

}  // namespace timedrvgnss
