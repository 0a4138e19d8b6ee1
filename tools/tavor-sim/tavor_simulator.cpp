/*
 * Emulates a serial time device on a pseudo-terminal. A background thread reads the bytes a client
 * writes to the slave, splits them into requests and writes replies back through the master. Start
 * opens a fresh pty and launches Serve. Serve polls the master and appends bytes to pending_ and
 * to the received_ log, then HandlePending cuts requests from the front of pending_ and dispatches
 * them to AnswerRead, AnswerWrite or the status reset. The setters run on other threads, so the
 * serving thread copies each field it needs under mutex_ before any write or sleep. Answers queued
 * by QueueScriptedAnswer take precedence over computed replies, one per read or write request.
 */
#include "tavor_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/clock.h"
#include "tavor/device_codec.h"

namespace tavorsim {

namespace {

// Poll timeout and also the back-off after a hang-up, so the idle thread notices stop_ within a
// few milliseconds.
constexpr int kPollMs = 5;
constexpr uint8_t kGarbageByte = 0xFF;   // anything but the start byte
constexpr uint8_t kTrailingByte = 0x5A;
// Code, length byte, three password bytes, six BCD time fields and a checksum, as AnswerWrite
// indexes them.
constexpr size_t kWriteRequestLength = 12;

// Uppercase pairs separated by spaces, e.g. {0x01, 0xAB} gives "01 AB".
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", v);
    out += b;
  }
  return out;
}

// Any speed not listed gives 0, which LineIsSetRight logs as non-standard.
uint32_t BaudOf(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

}  // namespace

// On no match it returns false and leaves `fault` unchanged.
bool ParseFault(const std::string& word, Fault& fault) {
  static const std::pair<const char*, Fault> kWords[] = {
      {"none", Fault::None},       {"silent", Fault::Silent},       {"late", Fault::Late},
      {"checksum", Fault::WrongChecksum}, {"short", Fault::ShortReply}, {"unplugged", Fault::Unplugged}};
  for (const auto& [name, value] : kWords)
    if (word == name) {
      fault = value;
      return true;
    }
  return false;
}

TavorSimulator::TavorSimulator(Logger log) : log_(std::move(log)) {}

TavorSimulator::~TavorSimulator() { Stop(); }

// Stop comes first, so a second call (a replug) replaces the pty instead of running two threads.
bool TavorSimulator::Start() {
  Stop();
  int master = -1, slave = -1;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
  // The master keeps the slave alive; the port opens the slave by its path.
  close(slave);
  // Non-blocking, so neither the reads in Serve nor the writes in Answer wait; Answer retries on
  // EAGAIN.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  {
    std::lock_guard lock(mutex_);
    master_ = master;
    slavePath_ = name;
    // A replugged device starts with no unplugged fault and no half-received request.
    if (fault_ == Fault::Unplugged) fault_ = Fault::None;
    pending_.clear();
  }
  // Stop left this true; it must be cleared before the new thread tests it.
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void TavorSimulator::Stop() {
  // Order matters: the loop is told to end and joined before the master is closed, so Serve is no
  // longer using that descriptor.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseMaster();
}

void TavorSimulator::CloseMaster() {
  std::lock_guard lock(mutex_);
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::string TavorSimulator::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

void TavorSimulator::SetClockOffsetMs(double offsetMs) {
  std::lock_guard lock(mutex_);
  offsetMs_ = offsetMs;
}
double TavorSimulator::ClockOffsetMs() const {
  std::lock_guard lock(mutex_);
  return offsetMs_;
}
void TavorSimulator::SetStatus(uint8_t status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}
uint8_t TavorSimulator::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}
void TavorSimulator::SetPassword(const std::string& password) {
  std::lock_guard lock(mutex_);
  password_ = password;
}
void TavorSimulator::SetGarbage(int bytes) {
  std::lock_guard lock(mutex_);
  garbage_ = bytes;
}
void TavorSimulator::SetTrailing(int bytes) {
  std::lock_guard lock(mutex_);
  trailing_ = bytes;
}
void TavorSimulator::SetFault(Fault fault) {
  {
    std::lock_guard lock(mutex_);
    fault_ = fault;
  }
  // A thread cannot join itself, so the join is skipped when SetFault runs on the serving thread.
  if (fault == Fault::Unplugged) {
    // Closing the master hangs the slave up, as pulling the cable of an adapter does.
    stop_ = true;
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    CloseMaster();
    Log("unplugged");
  }
}
void TavorSimulator::QueueScriptedAnswer(std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  scripted_.push_back(std::move(bytes));
}

// pending_ is left as it is; only the test-facing records are cleared.
void TavorSimulator::ForgetExchanges() {
  std::lock_guard lock(mutex_);
  scripted_.clear();
  received_.clear();
  requests_ = 0;
}

std::vector<uint8_t> TavorSimulator::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void TavorSimulator::SetBaseClock(platform::Clock* clock) {
  std::lock_guard lock(mutex_);
  baseClock_ = clock;
}

platform::DateTime TavorSimulator::ComputerNow() const {
  platform::Clock* clock;
  {
    std::lock_guard lock(mutex_);
    clock = baseClock_;
  }
  // The lock covers only reading the pointer; a null clock falls back to platform::Now.
  return clock ? clock->Now() : platform::Now();
}

platform::DateTime TavorSimulator::DeviceNow() const {
  // The offset is in milliseconds, scaled to DateTime units by kOneMs; e.g. 1500 adds a second and
  // a half.
  return ComputerNow() + ClockOffsetMs() * platform::kOneMs;
}

void TavorSimulator::Log(const std::string& line) {
  if (log_) log_(line);
}

bool TavorSimulator::LineIsSetRight() {
  termios t{};
  int master;
  {
    std::lock_guard lock(mutex_);
    master = master_;
  }
  // A pty master reports its slave's settings: the speed the program chose.
  if (tcgetattr(master, &t) != 0) return true;
  const uint32_t baud = BaudOf(cfgetospeed(&t));
  // Logs only when the speed changes, not on every request.
  if (baud != lastBaudLogged_) {
    lastBaudLogged_ = baud;
    Log("line set to " + (baud ? std::to_string(baud) : std::string("non-standard")) + " baud");
  }
  return baud == kExpectedBaud;
}

void TavorSimulator::Serve() {
  uint8_t buffer[256];
  while (!stop_) {
    int master;
    {
      std::lock_guard lock(mutex_);
      master = master_;
    }
    // A master closed by CloseMaster ends the thread.
    if (master < 0) return;
    pollfd p{master, POLLIN, 0};
    const int r = poll(&p, 1, kPollMs);
    // Any result other than readable input, such as a hang-up, only sleeps.
    if (r > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), buffer, buffer + n);
        received_.insert(received_.end(), buffer, buffer + n);
        lastByte_ = std::chrono::steady_clock::now();
      }
    } else if (r > 0) {
      // Nobody holds the slave open: the master reports a hang-up until the port opens it.
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    // This runs after every poll, even one that timed out empty, so an incomplete write request
    // still reaches its stall timeout.
    HandlePending();
  }
}

void TavorSimulator::HandlePending() {
  for (;;) {
    std::vector<uint8_t> request;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      const uint8_t code = pending_.front();
      // A write request needs twelve bytes. If fewer are pending and none has arrived for
      // kIncompleteRequestMs, all of them are taken as one short request, which AnswerWrite
      // refuses on length.
      if (code == tavor::kWriteRequest) {
        if (pending_.size() < kWriteRequestLength) {
          const auto stalled = std::chrono::steady_clock::now() - lastByte_;
          if (stalled < std::chrono::milliseconds(kIncompleteRequestMs)) return;
          request.assign(pending_.begin(), pending_.end());
          pending_.clear();
        } else {
          request.assign(pending_.begin(), pending_.begin() + kWriteRequestLength);
          pending_.erase(pending_.begin(), pending_.begin() + kWriteRequestLength);
        }
      } else {
        // Any other byte, unknown ones included, is a request on its own; an unknown request is
        // logged and gets no answer.
        request.push_back(code);
        pending_.erase(pending_.begin());
      }
    }
    ++requests_;
    const uint8_t code = request.front();
    const char* name = code == tavor::kReadRequest    ? "read time"
                       : code == tavor::kWriteRequest ? "write time"
                       : code == tavor::kResetRequest ? "reset status"
                                                      : "unknown";
    Log("request: " + Hex(request) + " (" + name + ")");
    // At the wrong speed the request is consumed and logged but gets no answer.
    if (!LineIsSetRight()) {
      Log("  not understood: the line is not at 9600 baud");
      continue;
    }
    if (code == tavor::kReadRequest) {
      AnswerRead();
    } else if (code == tavor::kWriteRequest) {
      AnswerWrite(request);
    } else if (code == tavor::kResetRequest) {
      // SetStatus takes the lock itself. The reset sends no reply and leaves scripted answers
      // queued.
      SetStatus(0);
      Log("  status cleared");
    }
  }
}

void TavorSimulator::Answer(const std::vector<uint8_t>& bytes, const char* what) {
  Fault fault;
  int master;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    master = master_;
  }
  // Scripted replies also pass through here, so the Silent and Late faults apply to them as well.
  if (fault == Fault::Silent) {
    Log("  silent: no answer");
    return;
  }
  if (fault == Fault::Late) std::this_thread::sleep_for(std::chrono::milliseconds(kLateAnswerMs));
  size_t done = 0;
  // Partial writes, EAGAIN and EINTR are retried; any other error stops the write. The log still
  // records the whole intended reply.
  while (done < bytes.size() && master >= 0) {
    const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  Log(std::string("answer: ") + Hex(bytes) + " (" + what + (fault == Fault::Late ? ", late" : "") + ")");
}

void TavorSimulator::AnswerRead() {
  std::vector<uint8_t> reply;
  Fault fault;
  bool scripted = false;
  int garbage;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    garbage = garbage_;
    if (!scripted_.empty()) {
      reply = std::move(scripted_.front());
      scripted_.pop_front();
      scripted = true;
    }
  }
  if (scripted) {
    Answer(reply, "scripted");
    return;
  }
  // Layout: garbage, start byte, year, BCD month, day, hour, minute and second, two zero bytes,
  // status, trailing bytes, checksum. With 2 garbage bytes and no trailing bytes, start is 2 and
  // the checksum covers the 9 bytes after the start byte.
  reply.assign(static_cast<size_t>(garbage), kGarbageByte);
  const platform::SystemTime t = platform::DateTimeToSystemTime(DeviceNow());
  const size_t start = reply.size();
  reply.push_back(tavor::kReplyStart);
  reply.push_back(tavor::EncodeYear(t.wYear));
  for (int v : {t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}) reply.push_back(tavor::EncodeBcd(v));
  reply.push_back(0x00);
  reply.push_back(0x00);
  int trailing;
  {
    std::lock_guard lock(mutex_);
    reply.push_back(status_);
    trailing = trailing_;
  }
  reply.insert(reply.end(), static_cast<size_t>(trailing), kTrailingByte);
  uint8_t sum = tavor::Checksum8(reply.data() + start + 1, reply.size() - start - 1);
  // A uint8_t wraps, so a sum of 0xFF becomes 0x00.
  if (fault == Fault::WrongChecksum) ++sum;
  reply.push_back(sum);
  // resize cuts the reply, or pads it with zero bytes if the reply is shorter than
  // kShortReplyLength.
  if (fault == Fault::ShortReply) reply.resize(kShortReplyLength);
  Answer(reply, "time reply");
}

void TavorSimulator::AnswerWrite(const std::vector<uint8_t>& request) {
  std::vector<uint8_t> script;
  bool scripted = false;
  std::string password;
  {
    std::lock_guard lock(mutex_);
    // A scripted answer is used up before the request is checked at all.
    if (!scripted_.empty()) {
      script = std::move(scripted_.front());
      scripted_.pop_front();
      scripted = true;
    }
    password = password_;
  }
  if (scripted) {
    Answer(script, "scripted");
    return;
  }
  tavor::Bytes expected;
  // If PackPassword throws, expected stays empty and fails the size check below, so no write gets
  // an answer.
  try {
    expected = tavor::PackPassword(password);
  } catch (const std::exception&) {
  }
  // A wrong length, length byte or password gets silence rather than an error reply.
  if (request.size() != kWriteRequestLength || request[1] != tavor::kWriteLength || expected.size() != 3 ||
      !std::equal(expected.begin(), expected.end(), request.begin() + 2)) {
    Log("  wrong password or length: no answer");
    return;
  }
  // The checksum covers bytes 2 to 10, the password and the time, and is compared with byte 11.
  if (tavor::Checksum8(request.data() + 2, 9) != request[11]) {
    Answer({tavor::kWriteBadChecksum}, "checksum wrong");
    return;
  }
  // Wire order is hour, minute, second, day, month, then the year's last two digits, counted from
  // 2000.
  const int hour = tavor::DecodeBcd(request[5]), minute = tavor::DecodeBcd(request[6]),
            second = tavor::DecodeBcd(request[7]), day = tavor::DecodeBcd(request[8]),
            month = tavor::DecodeBcd(request[9]), year = tavor::DecodeBcd(request[10]) + 2000;
  platform::DateTime date = 0, time = 0;
  // An impossible date or time gets the same reply code as a bad checksum.
  if (!platform::TryEncodeDate(year, month, day, date) || !platform::TryEncodeTime(hour, minute, second, 0, time)) {
    Answer({tavor::kWriteBadChecksum}, "time does not exist");
    return;
  }
  // The offset becomes the written moment minus the computer's clock, converted from days to
  // milliseconds. Later reads return the written time, advancing with the computer; e.g. a time 90
  // s ahead gives an offset of 90000.
  SetClockOffsetMs((date + time - ComputerNow()) * platform::kMsPerDay);
  Answer({tavor::kWriteAccepted}, "time taken");
}

}  // namespace tavorsim
