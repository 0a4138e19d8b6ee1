#pragma once
// The one-line form of a journal entry for the system's journal (platform::SystemJournalLine):
// the module's name first, so that the shell's unit log tells whose line it is.
#include <string>

#include "timedrvgnss/corrections_journal.h"

namespace timedrvgnss {

// "TimeDrvGnss: установлено; цель ...; поправка +4500 мс; ..." with the empty parts left out.
std::string SystemJournalText(const TJournalEntry& entry);

}  // namespace timedrvgnss
