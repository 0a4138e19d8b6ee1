#include "paced_line.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace nmeasim {

namespace {
constexpr double kBitsPerByte = 10;
constexpr int kUnreadLimitBytes = 2048;

void SleepUntil(const timespec& when) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

timespec Plus(timespec t, double ns) {
  const long long total = static_cast<long long>(t.tv_nsec) + static_cast<long long>(ns);
  t.tv_sec += static_cast<time_t>(total / 1000000000LL);
  t.tv_nsec = static_cast<long>(total % 1000000000LL);
  return t;
}
}  // namespace

PacedLine::PacedLine(unsigned baud) : nsPerByte_(kBitsPerByte * 1e9 / baud) {
  char name[128];
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
  path_ = name;
}

PacedLine::~PacedLine() { Hangup(); }

void PacedLine::Send(const std::string& bytes) {
  if (master_ < 0) return;
  int unread = 0;
  if (ioctl(slave_, FIONREAD, &unread) == 0 && unread > kUnreadLimitBytes) tcflush(slave_, TCIFLUSH);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) SleepUntil(Plus(start, nsPerByte_ * static_cast<double>(i)));
    if (write(master_, &bytes[i], 1) < 0 && errno != EAGAIN) return;
  }
}

void PacedLine::DropUnread() {
  if (slave_ >= 0) tcflush(slave_, TCIFLUSH);
}

void PacedLine::Hangup() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = slave_ = -1;
}

}  // namespace nmeasim
