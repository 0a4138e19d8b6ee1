#pragma once
// Command line of nmea-sim.
#include <string>

namespace nmeasim {

struct Options {
  unsigned baud = 9600;
  std::string talker = "GN";
  double latitude = 55.7522;   // degrees, south negative
  double longitude = 37.6156;  // degrees, west negative
  char status = 'A';
  double offsetSeconds = 0;  // receiver time minus the computer's time
  double rmcDelayMs = 100;   // RMC starts this long after the second it names
  double jitterMs = 0;       // plus or minus, uniformly
  unsigned badChecksumEvery = 0;  // every n-th RMC carries a wrong checksum
  bool noise = false;             // random bytes between sentences
  double silentAfter = -1;        // seconds: stop sending, keep the line
  double vanishAfter = -1;        // seconds: hang the line up (receiver unplugged)
  double returnAfter = -1;        // seconds after vanishing: a new line under the same link
  std::string link;               // symlink kept pointing at the current line
  std::string replayFile;         // send the capture's sentences instead
  double replayRate = 0;          // sentences per second; 0: back to back at the line rate
  double runSeconds = -1;         // then exit; negative: until killed
  std::string truthFile;          // one line per RMC: the second it names, how late it started
};

// Parses argv; prints usage and exits on --help or an error.
Options ParseOptions(int argc, char** argv);

}  // namespace nmeasim
