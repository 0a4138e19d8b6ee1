/*
 * Builds the system-journal line for a journal entry: a fixed prefix and the event, then each
 * non-empty field after "; ". The target and correction fields carry labels, and an empty
 * correction is skipped entirely, so no lone unit appears.
 */
#include "timedrvgnss/journal_echo.h"

namespace timedrvgnss {

std::string SystemJournalText(const TJournalEntry& entry) {
  std::string line = "TimeDrvGnss: " + entry.Event;
  const auto add = [&line](const char* label, const std::string& value) {
    if (!value.empty()) line += std::string("; ") + label + value;
  };
  add("цель ", entry.Target);
  add("поправка ", entry.CorrectionMs.empty() ? "" : entry.CorrectionMs + " мс");
  add("", entry.Mode);
  add("", entry.Talker);
  add("", entry.Cause);
  return line;
}

}  // namespace timedrvgnss
