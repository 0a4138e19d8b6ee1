// nmea-sim: a GNSS receiver on a pseudo-terminal, for the module's tests, benchmarks and demo.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "paced_line.h"
#include "sentences.h"
#include "sim_options.h"

namespace {

using nmeasim::Options;
using nmeasim::PacedLine;

double RealNow() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

void SleepUntilReal(double when) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(std::floor(when));
  t.tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

std::unique_ptr<PacedLine> OpenLine(const Options& o) {
  auto line = std::make_unique<PacedLine>(o.baud);
  if (!o.link.empty()) {
    const std::string temp = o.link + ".new";
    unlink(temp.c_str());
    if (symlink(line->Path().c_str(), temp.c_str()) != 0 || rename(temp.c_str(), o.link.c_str()) != 0)
      std::perror("nmea-sim: link");
  }
  std::printf("%s\n", line->Path().c_str());
  std::fflush(stdout);
  return line;
}

std::string Noise(std::mt19937& random) {
  std::string bytes(random() % 12, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() % 256);
    if (c == '$') c = '#';
  }
  return bytes;
}

// Replays a capture: every line that is not a comment, with CR LF.
int Replay(const Options& o, PacedLine& line, double start) {
  std::ifstream in(o.replayFile);
  if (!in) {
    std::fprintf(stderr, "nmea-sim: cannot read %s\n", o.replayFile.c_str());
    return 1;
  }
  // A capture is sent whole: its first sentence waits for the reader (a minute at most).
  if (!line.WaitForReader(60)) std::fprintf(stderr, "nmea-sim: nobody opened the line\n");
  std::string text;
  double next = RealNow();
  while (std::getline(in, text)) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    if (o.runSeconds >= 0 && RealNow() - start > o.runSeconds) break;
    if (o.replayRate > 0) {
      SleepUntilReal(next);
      next += 1.0 / o.replayRate;
    }
    line.Send(text + "\r\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = nmeasim::ParseOptions(argc, argv);
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> jitter(-o.jitterMs, o.jitterMs);
  std::unique_ptr<PacedLine> line = OpenLine(o);
  const double start = RealNow();
  if (!o.replayFile.empty()) {
    const int code = Replay(o, *line, start);
    sleep(1);  // let the reader take the last bytes before the line goes
    return code;
  }

  const int gps[] = {5, 12, 15, 24, 29};
  const int glonass[] = {65, 72, 80, 81};
  unsigned rmcCount = 0;
  FILE* truth = o.truthFile.empty() ? nullptr : std::fopen(o.truthFile.c_str(), "w");
  double vanishedAt = -1;
  bool vanished = false;  // the receiver goes away once
  for (;;) {
    const double now = RealNow();
    const double elapsed = now - start;
    if (o.runSeconds >= 0 && elapsed > o.runSeconds) break;
    if (o.vanishAfter >= 0 && !vanished && elapsed > o.vanishAfter) {
      line->Hangup();
      vanished = true;
      vanishedAt = now;
      std::fprintf(stderr, "nmea-sim: line hung up\n");
    }
    if (vanishedAt >= 0) {
      if (o.returnAfter >= 0 && now - vanishedAt > o.returnAfter) {
        line = OpenLine(o);
        vanishedAt = -1;
        std::fprintf(stderr, "nmea-sim: line back\n");
      } else {
        usleep(100000);
        continue;
      }
    }
    // The next second of the receiver's clock, and the computer's moment to start its RMC.
    const double receiverNow = now + o.offsetSeconds;
    const double second = std::floor(receiverNow) + 1;
    const double plannedDelayMs = o.rmcDelayMs + jitter(random);
    const double sendAt = second - o.offsetSeconds + plannedDelayMs / 1000.0;
    SleepUntilReal(sendAt);
    if (o.silentAfter >= 0 && RealNow() - start > o.silentAfter) continue;

    nmeasim::Fix fix{o.talker, o.latitude, o.longitude, o.status, {}, 0};
    const time_t whole = static_cast<time_t>(second);
    gmtime_r(&whole, &fix.utc);
    std::string rmc = nmeasim::Rmc(fix);
    if (o.badChecksumEvery && ++rmcCount % o.badChecksumEvery == 0) rmc.back() = rmc.back() == '0' ? '1' : '0';
    std::string burst = rmc + "\r\n";
    if (o.noise) burst += Noise(random);
    burst += nmeasim::Gga(fix) + "\r\n";
    burst += nmeasim::Gsa("GP", gps, 5) + "\r\n";
    burst += nmeasim::Gsa("GL", glonass, 4) + "\r\n";
    burst += nmeasim::Gsv(fix) + "\r\n";
    if (o.noise) burst += Noise(random);
    line->DropUnread();  // the previous second's burst was read long ago, if anyone reads
    const double lateMs = (RealNow() - sendAt) * 1000.0;  // this process's own wake-up delay
    line->Send(burst);
    if (truth) {
      std::fprintf(truth, "%.0f %.3f %.3f\n", second, plannedDelayMs, lateMs);
      std::fflush(truth);
    }
  }
  return 0;
}
