#pragma once
// The sentences the simulated receiver sends, each as "$...*hh" without CR LF.
#include <ctime>
#include <string>

namespace nmeasim {

struct Fix {
  std::string talker;
  double latitude, longitude;  // degrees
  char status;
  std::tm utc;                 // the second the sentences name
  int hundredths = 0;
};

// "$" + body + "*" + the two-digit exclusive-or of the body.
std::string Framed(const std::string& body);
std::string Rmc(const Fix& fix);
std::string Gga(const Fix& fix);
// Active satellites: GPS numbers 1..32 with talker GP, GLONASS 65..96 with GL.
std::string Gsa(const std::string& talker, const int* satellites, int count);
std::string Gsv(const Fix& fix);

}  // namespace nmeasim
