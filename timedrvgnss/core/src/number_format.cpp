/*
 * Formats and reads numbers the way the runtime does. FormatFloat takes a pattern of '0' and '#'
 * digits with an optional '.', pads to the required whole digits and rounds half away from zero.
 * StrToFloat accepts decimal text with blanks at either end and throws invalid_argument for
 * anything else.
 */
#include "timedrvgnss/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace timedrvgnss {

std::string FormatFloat(const std::string& pattern, double value) {
  const size_t point = pattern.find('.');
  const std::string whole = pattern.substr(0, point);
  int decimals = 0;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#'); ++i) ++decimals;
  int minimumDigits = 0;
  for (char c : whole)
    if (c == '0') ++minimumDigits;
  // Round half away from zero, as the runtime does, before printing.
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(std::fabs(value) * scale) / scale;
  char text[64];
  // The width counts the required whole digits plus the decimals and the point, padded with zeros:
  // 7.404 with pattern "00.0" prints "07.4".
  std::snprintf(text, sizeof text, "%0*.*f", minimumDigits + (decimals ? decimals + 1 : 0), decimals, rounded);
  std::string out = text;
  // The sign is added outside the padding, giving "-07.4". A value that rounds to zero prints
  // without a sign: -0.04 with "0.0" gives "0.0".
  if (value < 0 && rounded != 0) out.insert(0, "-");
  return out + (point == std::string::npos ? "" : pattern.substr(point + 1 + static_cast<size_t>(decimals)));
}

double StrToFloat(const std::string& text) {
  size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  const std::string trimmed = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
  char* stop = nullptr;
  const double value = trimmed.empty() ? 0 : std::strtod(trimmed.c_str(), &stop);
  // Only signs, digits, a point and an exponent letter are allowed, so "inf", "nan" and hex text
  // fail. An empty or all-blank text also throws.
  const bool plain = !trimmed.empty() && trimmed.find_first_not_of("+-0123456789.eE") == std::string::npos;
  if (!plain || !stop || *stop || !std::isfinite(value))
    throw std::invalid_argument("'" + text + "' is not a valid floating point value");
  return value;
}

}  // namespace timedrvgnss
