/*
 * Turns the command line into an Options value, starting from the struct's defaults and overriding
 * one field for each option it recognises. Every option except --help, -h and --noise takes the
 * next argument as its value, and numeric values go through Number, which rejects any text that
 * strtod does not consume whole. Any error prints the usage text to stderr and exits with code 2.
 * Help prints it to stdout and exits with 0, so ParseOptions only ever returns a checked Options.
 */
#include "sim_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace nmeasim {

namespace {

// The defaults in parentheses match the initializers in Options; both must be changed together.
const char* kUsage =
    "nmea-sim: a GNSS receiver on a pseudo-terminal. Prints the line's path, then sends RMC, GGA,\n"
    "GSA (GPS and GLONASS) and GSV once a second, paced at the baud rate.\n"
    "  --baud N             line rate (9600)\n"
    "  --talker GP|GL|GN    talker of RMC and GGA (GN)\n"
    "  --lat DEG --lon DEG  position, south and west negative (55.7522 37.6156)\n"
    "  --status A|V         RMC status (A)\n"
    "  --offset S           receiver time minus computer time, seconds (0)\n"
    "  --rmc-delay MS       RMC begins this long after its second (100)\n"
    "  --jitter MS          plus or minus on that delay, uniform (0)\n"
    "  --bad-checksum N     every N-th RMC with a wrong checksum (off)\n"
    "  --noise              random bytes between sentences\n"
    "  --silent-after S     stop sending after S seconds, keep the line open\n"
    "  --vanish-after S     hang the line up after S seconds (an unplugged receiver)\n"
    "  --return-after S     S seconds after vanishing, a new line under --link\n"
    "  --link PATH          symlink that always points at the current line\n"
    "  --replay FILE        send a capture's sentences (lines starting with # skipped) with CR LF\n"
    "  --replay-rate N      sentences per second in a replay (0: back to back)\n"
    "  --seconds S          exit after S seconds\n"
    "  --truth FILE         per RMC a line: the UTC second it names (Unix seconds), the planned\n"
    "                       start after that second and how late the simulator really started it (ms)\n";

// Being [[noreturn]] lets Number and ParseOptions call it in the middle of producing a value, with
// no return after it. Code 0 writes to stdout and any other code writes to stderr.
[[noreturn]] void Usage(int code) {
  std::fputs(kUsage, code ? stderr : stdout);
  std::exit(code);
}

double Number(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // A non-null terminator left over means trailing text, e.g. "12ms", which is refused.
  if (!end || *end) {
    std::fprintf(stderr, "nmea-sim: not a number: %s\n", text);
    Usage(2);
  }
  return value;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") Usage(0);
    if (arg == "--noise") {
      o.noise = true;
      continue;
    }
    // An option that needs a value but comes last on the line is a usage error. Advancing i
    // consumes the value, so the loop does not read it again as an option.
    if (i + 1 >= argc) Usage(2);
    const char* v = argv[++i];
    // Number's double is truncated by the casts, so --baud 9600.7 becomes 9600. --status keeps
    // only the first character of its value.
    if (arg == "--baud") o.baud = static_cast<unsigned>(Number(v));
    else if (arg == "--talker") o.talker = v;
    else if (arg == "--lat") o.latitude = Number(v);
    else if (arg == "--lon") o.longitude = Number(v);
    else if (arg == "--status") o.status = v[0];
    else if (arg == "--offset") o.offsetSeconds = Number(v);
    else if (arg == "--rmc-delay") o.rmcDelayMs = Number(v);
    else if (arg == "--jitter") o.jitterMs = Number(v);
    else if (arg == "--bad-checksum") o.badChecksumEvery = static_cast<unsigned>(Number(v));
    else if (arg == "--silent-after") o.silentAfter = Number(v);
    else if (arg == "--vanish-after") o.vanishAfter = Number(v);
    else if (arg == "--return-after") o.returnAfter = Number(v);
    else if (arg == "--link") o.link = v;
    else if (arg == "--replay") o.replayFile = v;
    else if (arg == "--replay-rate") o.replayRate = Number(v);
    else if (arg == "--seconds") o.runSeconds = Number(v);
    else if (arg == "--truth") o.truthFile = v;
    else {
      std::fprintf(stderr, "nmea-sim: unknown option %s\n", arg.c_str());
      Usage(2);
    }
  }
  // Only these two checks follow parsing: a baud below 50, or a talker that is not exactly two
  // characters, is refused. Every other value is taken as given.
  if (o.baud < 50 || o.talker.size() != 2) Usage(2);
  return o;
}

}  // namespace nmeasim
