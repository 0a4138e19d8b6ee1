#pragma once
// A Tavor-1 device on a pseudo-terminal, for tests, demos and benchmarks. It answers the read
// request (0x73) with a time reply from its own clock, checks the password and checksum of a
// write (0x77) and takes the time sent, clears its status on a reset (0x72), and can play the
// faults of a real line: silence, a late answer, a wrong checksum, a short reply, unplugging.
//
// Threads: one serving thread per simulator; the setters may be called from any thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/datetime.h"

namespace tavorsim {

enum class Fault { None, Silent, Late, WrongChecksum, ShortReply, Unplugged };

// "none", "silent", "late", "checksum", "short", "unplugged"; false for another word.
bool ParseFault(const std::string& word, Fault& fault);

inline constexpr int kLateAnswerMs = 150;         // past the link's 100 ms reply window
inline constexpr int kIncompleteRequestMs = 50;   // a write request that stalls this long is dropped
inline constexpr size_t kShortReplyLength = 8;    // below the 11 bytes of a whole time reply
inline constexpr uint32_t kExpectedBaud = 9600;

class TavorSimulator {
 public:
  using Logger = std::function<void(const std::string& line)>;

  explicit TavorSimulator(Logger log = {});
  ~TavorSimulator();
  TavorSimulator(const TavorSimulator&) = delete;
  TavorSimulator& operator=(const TavorSimulator&) = delete;

  // Opens a new pty and starts serving it; false when no pty could be opened.
  bool Start();
  void Stop();
  std::string SlavePath() const;

  void SetClockOffsetMs(double offsetMs);   // device clock = computer clock + offset
  double ClockOffsetMs() const;
  void SetStatus(uint8_t status);
  uint8_t Status() const;
  void SetPassword(const std::string& password);
  void SetGarbage(int bytes);    // bytes before the start byte of a time reply
  void SetTrailing(int bytes);   // bytes between the status byte and the checksum
  void SetFault(Fault fault);    // Unplugged closes the pty; Start() plugs in a new one
  // The next answers are these bytes instead of the computed ones, one per request answered.
  void QueueScriptedAnswer(std::vector<uint8_t> bytes);
  // Forgets the bytes received, the requests counted and the scripted answers not yet given
  // (for a test that runs a session again); the settings and faults stay.
  void ForgetExchanges();

  // The computer clock the device's clock runs from; default the process's current clock. A
  // test that lets the program set its clock gives the device a clock of its own.
  void SetBaseClock(platform::Clock* clock);
  platform::DateTime DeviceNow() const;
  // Bytes received on the line so far (every request, whole).
  std::vector<uint8_t> Received() const;
  int RequestsSeen() const { return requests_; }

 private:
  void Serve();
  void HandlePending();
  void Answer(const std::vector<uint8_t>& bytes, const char* what);
  void AnswerRead();
  void AnswerWrite(const std::vector<uint8_t>& request);
  bool LineIsSetRight();
  void Log(const std::string& line);
  platform::DateTime ComputerNow() const;
  void CloseMaster();

  Logger log_;
  mutable std::mutex mutex_;
  int master_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  platform::Clock* baseClock_ = nullptr;
  double offsetMs_ = 0;
  uint8_t status_ = 0;
  std::string password_ = "481526";
  int garbage_ = 0;
  int trailing_ = 0;
  Fault fault_ = Fault::None;
  std::deque<std::vector<uint8_t>> scripted_;
  std::vector<uint8_t> pending_;
  std::vector<uint8_t> received_;
  std::chrono::steady_clock::time_point lastByte_;
  std::atomic<int> requests_{0};
  uint32_t lastBaudLogged_ = 0;
};

}  // namespace tavorsim
