/*
 * Builds each port error's message by appending " (Error: <code>) " to its text, and gives a
 * dialout-group hint only for EACCES or EPERM.
 */
#include "comm/comm_error.h"

#include <cerrno>
#include <cstdio>

namespace comm {

namespace {
std::string Compose(const std::string& text, int code) {
  char suffix[40];
  // The 40-byte buffer holds the suffix even for the longest int code, such as -2147483648.
  std::snprintf(suffix, sizeof suffix, " (Error: %d) ", code);
  return text + suffix;
}
}  // namespace

std::string PortPermissionHint(const std::string& device, int code) {
  if (code != EACCES && code != EPERM) return "";
  return "нет права открыть порт " + device +
         ": пользователь должен входить в группу dialout (sudo usermod -aG dialout ИМЯ, затем войти заново)";
}

ECommError::ECommError(const std::string& text, int code)
    : std::runtime_error(Compose(text, code)), text_(text), code_(code) {}

}  // namespace comm
