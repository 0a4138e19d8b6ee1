#include "platform/system_journal.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void SystemJournalLine(const std::string& line) {
  // One write per line, so that lines of several threads do not interleave.
  std::string text = line;
  text += '\n';
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace platform
