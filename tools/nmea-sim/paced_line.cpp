#include "paced_line.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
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
  if (slave_ >= 0 && ioctl(slave_, FIONREAD, &unread) == 0 && unread > kUnreadLimitBytes) tcflush(slave_, TCIFLUSH);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // The first byte's start bit begins now. A byte reaches the far end when its stop bit has
  // ended, as a UART hands it over: byte k at (k + 1) byte times. A late wake-up sends what has
  // fallen due at once, so the average rate stays the line's rate however coarse the sleeps are.
  size_t sent = 0;
  while (sent < bytes.size()) {
    SleepUntil(Plus(start, nsPerByte_ * static_cast<double>(sent + 1)));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double elapsedNs = (now.tv_sec - start.tv_sec) * 1e9 + (now.tv_nsec - start.tv_nsec);
    const size_t due = std::min(bytes.size(), static_cast<size_t>(elapsedNs / nsPerByte_));
    const size_t count = std::max(due, sent + 1) - sent;
    const ssize_t written = write(master_, bytes.data() + sent, count);
    if (written < 0 && errno != EAGAIN) return;
    sent += count;
  }
}

void PacedLine::DropUnread() {
  if (slave_ >= 0) tcflush(slave_, TCIFLUSH);
}

bool PacedLine::WaitForReader(double timeoutS) {
  if (slave_ >= 0) close(slave_);  // the master reports a hang-up until someone opens the line
  slave_ = -1;
  for (double waited = 0; waited < timeoutS; waited += 0.05) {
    pollfd p{master_, POLLOUT, 0};
    if (poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP)) return true;
    usleep(50000);
  }
  return false;
}

void PacedLine::Hangup() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = slave_ = -1;
}

}  // namespace nmeasim
