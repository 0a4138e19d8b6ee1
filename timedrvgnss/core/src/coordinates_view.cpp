/*
 * Turns NMEA latitude and longitude fields, given as degrees followed by minutes with a decimal
 * fraction, into degree-minute-second texts and decimal degrees. When a control point is given, it
 * also finds the distance to that point with VincentyDistance. TCoordinatesView keeps display_
 * together with the state of a position test: StartTest resets the sample count, the hit count and
 * the largest distance, and each Update with a good fix adds to them. Update reports failures as a
 * returned message instead of throwing, and panels set before the failure keep their new text.
 */
#include "timedrvgnss/coordinates_view.h"

#include <cmath>
#include <stdexcept>

#include "testools/date_time_format.h"
#include "timedrvgnss/date_text.h"
#include "timedrvgnss/geodesy.h"
#include "timedrvgnss/nmea_views.h"
#include "timedrvgnss/number_format.h"

namespace timedrvgnss {

namespace {

// Each '0' is a digit that always prints and '#' is an optional one, so at least one whole digit
// and exactly one decimal appear: 12.345 prints "12.3".
constexpr const char* kLengthPattern = "######0.0";
constexpr const char* kDecimalDegreesPattern = "00.0000000000";

struct Parts {
  double degrees, minutes, fraction;
};

// With field "5530.1234" and 2 degree digits: deg is "55", min is "30" and frac is "0" + ".1234".
// An empty field gives an empty deg, which StrToFloat rejects with an exception.
Parts Split(const std::string& field, int degreeDigits) {
  const auto d = static_cast<size_t>(degreeDigits);
  const std::string deg = field.substr(0, d);
  const std::string min = field.size() > d ? field.substr(d, 2) : std::string();
  const std::string frac = "0" + (field.size() > d + 2 ? field.substr(d + 2) : std::string());
  return {StrToFloat(deg), StrToFloat(min), StrToFloat(frac)};
}

// The fraction of a minute times 60 gives seconds: 0.1234 becomes 7.404, printed "07.4".
std::string DmsText(const Parts& p, const char* degreePattern, const std::string& hemisphere) {
  return FormatFloat(degreePattern, p.degrees) + "° " + FormatFloat("00", p.minutes) + "' " +
         FormatFloat("00.0", p.fraction * 60) + "\" " + hemisphere;
}

}  // namespace

TCoordinatesDisplay::TCoordinatesDisplay()
    : LatitudePanel1(kNotFilled), LatitudePanel2(kNotFilled), LongitudePanel1(kNotFilled), LongitudePanel2(kNotFilled),
      LengthPanel(kNotFilled), MaxTestLengthPanel(kNotFilled), PercentTestPanel(kNotFilled), TestTimeLabel(kNotFilled),
      TestCountLabel(kNotFilled) {}

// Uses the same arithmetic as Update: 55 + (30 + 0.1234) / 60 = 55.5020567.
double NmeaDegrees(const std::string& field, int degreeDigits) {
  const Parts p = Split(field, degreeDigits);
  return p.degrees + (p.minutes + p.fraction) / 60;
}

std::optional<std::string> TCoordinatesView::Update(const TCoordinatesInput& in, platform::DateTime now) {
  try {
    const Parts lat = Split(in.Latitude, 2);
    const Parts lon = Split(in.Longitude, 3);
    const double latitude = lat.degrees + (lat.minutes + lat.fraction) / 60;
    const double longitude = lon.degrees + (lon.minutes + lon.fraction) / 60;
    display_.LatitudePanel1 = DmsText(lat, "00", in.LatitudeHint);
    // Only '0' counts as a required digit, so "#00" prints 37 as "37" and 137 as "137".
    display_.LongitudePanel1 = DmsText(lon, "#00", in.LongitudeHint);
    display_.LatitudePanel2 = FormatFloat(kDecimalDegreesPattern, latitude);
    display_.LongitudePanel2 = FormatFloat(kDecimalDegreesPattern, longitude);

    double distance = 0;
    // With no control point the distance stays 0, so every test sample counts as a hit whenever
    // MaxDeviationM is not negative.
    if (!in.ControlLat.empty() && !in.ControlLon.empty()) {
      const TDistance d = VincentyDistance(StrToFloat(in.ControlLat), StrToFloat(in.ControlLon), latitude, longitude);
      if (!d.Converged) {
        display_.LengthPanel = "нет решения";
        // LengthPanel is set before the throw so that it keeps the no-solution text, and this
        // sentence adds nothing to the test.
        throw std::runtime_error("Расстояние не вычислено: точки почти диаметрально противоположны");
      }
      distance = d.Metres;
      display_.LengthPanel = FormatFloat(kLengthPattern, distance) + " м";
    }

    // Samples count only while a test runs, with State "Ok" and PDOP below kMaxTestPdop. An empty
    // or non-numeric Pdop throws here, and only in that case.
    if (running_ && in.State == "Ok" && StrToFloat(in.Pdop) < kMaxTestPdop) {
      static const testools::TFormatSettings settings;
      // The elapsed time since StartTest is the difference of two date-time values, printed as
      // hours, minutes and seconds.
      display_.TestTimeLabel = testools::FormatDateTime("hh:nn:ss", now - testStart_, settings);
      ++count_;
      display_.TestCountLabel = std::to_string(count_);
      if (distance > maxDistance_) maxDistance_ = distance;
      display_.MaxTestLengthPanel = FormatFloat(kLengthPattern, maxDistance_) + " м";
      if (distance <= in.MaxDeviationM) ++hits_;
      // For example, 3 hits out of 4 samples prints "75.0 %". count_ was just incremented, so it
      // is never zero here.
      display_.PercentTestPanel = FormatFloat(kLengthPattern, 100.0 * hits_ / count_) + " %";
    }
  } catch (const std::exception& error) {
    // Parse errors from StrToFloat and the no-solution error both arrive here as their message
    // text.
    return std::string(error.what());
  }
  return std::nullopt;
}

bool TCoordinatesView::StartTest(const std::string& controlLat, const std::string& controlLon, platform::DateTime now) {
  // Only two empty fields refuse to start. With one empty field the test runs, but Update then
  // measures no distance.
  if (controlLat.empty() && controlLon.empty()) return false;
  running_ = true;
  testStart_ = now;
  count_ = hits_ = 0;
  maxDistance_ = 0;
  // Clears the four test panels so that results from the previous test do not linger.
  display_.MaxTestLengthPanel = display_.PercentTestPanel = display_.TestTimeLabel = display_.TestCountLabel = kNotFilled;
  return true;
}

}  // namespace timedrvgnss
