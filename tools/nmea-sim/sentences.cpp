/*
 * Builds the text of the simulated receiver's NMEA sentences from a Fix. Angle and Time format the
 * position and clock fields that RMC and GGA share. Framed wraps every finished body in the
 * leading dollar sign and the checksum tail. Apart from talker, time, date, position and status,
 * every field is fixed text, and GSV ignores the fix entirely.
 */
#include "sentences.h"

#include <cmath>
#include <cstdio>

namespace nmeasim {

namespace {

// ddmm.mmmm (latitude, 2 degree digits) or dddmm.mmmm (longitude, 3), and the hemisphere.
std::string Angle(double degrees, int degreeDigits, char positive, char negative) {
  const double a = std::fabs(degrees);
  int whole = static_cast<int>(a);
  double minutes = (a - whole) * 60;
  // The %07.4f format would round minutes from 59.99995 up to print as 60.0000, so such minutes
  // become zero and the degree goes up by one; e.g. 37.9999999 degrees gives minutes 59.999994,
  // printed as 38 degrees 00.0000.
  if (minutes >= 59.99995) {
    minutes = 0;
    ++whole;
  }
  char text[40];
  // For example, 55.7522 with two degree digits gives whole 55 and minutes 45.132, so
  // "5545.1320,N"; -37.6156 with three digits gives "03736.9360,W".
  std::snprintf(text, sizeof text, "%0*d%07.4f,%c", degreeDigits, whole, minutes, degrees < 0 ? negative : positive);
  return text;
}

std::string Time(const Fix& f) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", f.utc.tm_hour, f.utc.tm_min, f.utc.tm_sec, f.hundredths);
  return text;
}

}  // namespace

std::string Framed(const std::string& body) {
  unsigned sum = 0;
  // The sum covers only the body: the dollar sign and the asterisk are added after it.
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum & 0xFF);
  return "$" + body + tail;
}

std::string Rmc(const Fix& f) {
  char date[40];
  // ddmmyy: tm_mon counts from 0 and tm_year from 1900, so tm_year 105 prints as 05.
  std::snprintf(date, sizeof date, "%02d%02d%02d", f.utc.tm_mday, f.utc.tm_mon + 1, f.utc.tm_year % 100);
  return Framed(f.talker + "RMC," + Time(f) + "," + f.status + "," + Angle(f.latitude, 2, 'N', 'S') + "," +
                Angle(f.longitude, 3, 'E', 'W') + ",0.02,54.70," + date + ",10.5,E,A");
}

std::string Gga(const Fix& f) {
  return Framed(f.talker + "GGA," + Time(f) + "," + Angle(f.latitude, 2, 'N', 'S') + "," +
                Angle(f.longitude, 3, 'E', 'W') + "," + (f.status == 'A' ? "1" : "0") + ",14,0.9,156.3,M,14.2,M,,");
}

std::string Gsa(const std::string& talker, const int* satellites, int count) {
  std::string body = talker + "GSA,A,3";
  // Always twelve satellite fields: the first `count` are filled and the rest are left empty.
  for (int i = 0; i < 12; ++i) {
    body += ",";
    if (i < count) {
      char n[16];
      std::snprintf(n, sizeof n, "%02d", satellites[i]);
      body += n;
    }
  }
  return Framed(body + ",1.6,0.9,1.3");
}

std::string Gsv(const Fix&) {
  return Framed("GPGSV,1,1,04,05,63,094,44,12,45,170,41,15,30,290,38,24,12,045,33");
}

}  // namespace nmeasim
