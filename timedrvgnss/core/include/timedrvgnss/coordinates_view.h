#pragma once
// The coordinates tab: the current point in two notations from the RMC display, the distance to
// the control point, and the positioning accuracy test. Window-free: the window copies the texts.
#include <optional>
#include <string>

#include "platform/datetime.h"

namespace timedrvgnss {

// The texts of the tab's cells ("------" until filled).
struct TCoordinatesDisplay {
  std::string LatitudePanel1, LatitudePanel2, LongitudePanel1, LongitudePanel2;
  std::string LengthPanel, MaxTestLengthPanel, PercentTestPanel, TestTimeLabel, TestCountLabel;
  TCoordinatesDisplay();
};

// What one coordinates update reads from the other displays.
struct TCoordinatesInput {
  std::string Latitude;        // RMCPanelH, ddmm.mmmm
  std::string LatitudeHint;    // N or S
  std::string Longitude;       // RMCPanelD, dddmm.mmmm
  std::string LongitudeHint;   // E or W
  std::string ControlLat, ControlLon;  // the edit fields, decimal degrees
  std::string State;           // RMCPanelState
  std::string Pdop;            // GSAPanelPDOP as shown
  double MaxDeviationM = 5;    // MaxTestCoordinateEdit
};

inline constexpr const char* kNoControlPoint = "Задайте координаты контрольной точки!!!";
// The test counts a measurement only while the PDOP shown is below this.
inline constexpr double kMaxTestPdop = 4;

class TCoordinatesView {
 public:
  // Updates the display after an RMC sentence. Stops at the first text that is not a number and
  // answers that error's message (the cells updated before it keep their new texts).
  std::optional<std::string> Update(const TCoordinatesInput& input, platform::DateTime now);

  // Answers false when both control fields are empty (the window then shows kNoControlPoint).
  bool StartTest(const std::string& controlLat, const std::string& controlLon, platform::DateTime now);
  void StopTest() { running_ = false; }
  bool TestRunning() const { return running_; }
  int TestCount() const { return count_; }
  int TestHits() const { return hits_; }

  const TCoordinatesDisplay& Display() const { return display_; }

 private:
  TCoordinatesDisplay display_;
  bool running_ = false;
  platform::DateTime testStart_ = 0;
  int count_ = 0, hits_ = 0;
  double maxDistance_ = 0;
};

// Degrees from ddmm.mmmm (degreeDigits 2) or dddmm.mmmm (3); throws std::invalid_argument.
double NmeaDegrees(const std::string& field, int degreeDigits);

}  // namespace timedrvgnss
