#pragma once
// The simulated serial line: a pseudo-terminal whose far end gets the bytes at the pace of a
// real line (ten bit times per byte: start, eight data bits, stop).
#include <string>

namespace nmeasim {

class PacedLine {
 public:
  explicit PacedLine(unsigned baud);
  ~PacedLine();
  PacedLine(const PacedLine&) = delete;
  PacedLine& operator=(const PacedLine&) = delete;

  const std::string& Path() const { return path_; }
  // Sends the bytes, each when its stop bit has ended on the line (byte k at k + 1 byte times
  // after the call). Bytes that nobody reads are discarded once the line's input queue holds
  // more than a receiver's second of output.
  void Send(const std::string& bytes);
  // Drops what nobody has read: a real line keeps no bytes for a port that is closed, so a
  // reader that opens late must not get sentences from seconds ago.
  void DropUnread();
  // Waits (up to timeoutS) until a reader has the line open, so that a replay starts with its
  // first sentence. Gives up this line's own hold on the far end, which a live receiver keeps.
  bool WaitForReader(double timeoutS);
  // Hangs the line up, as an unplugged adapter does.
  void Hangup();

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open so that the line survives the reader closing it
  std::string path_;
  double nsPerByte_;
};

}  // namespace nmeasim
