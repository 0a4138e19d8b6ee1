#pragma once
// One assembled sentence ("$" to CR): its texts, its checksum, its talker, and the receiver's
// UTC date and time of an RMC sentence.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace timedrvgnss {

// Between "$" and "*": what the checksum covers and the clock extraction reads.
std::string ClockText(const std::string& buffer);
// Between "$" and CR, checksum included: what the window shows and decodes.
std::string DisplayText(const std::string& buffer);
// The exclusive-or of every byte of `body`, the text between "$" and "*".
uint8_t SentenceChecksum(std::string_view body);
// The checksum of the clock text against the two hexadecimal digits before CR.
bool ChecksumMatches(const std::string& buffer);
// The UTC date and time of an RMC sentence with a matching checksum, status other than "V",
// time hhmmss.ss and date ddmmyy. False for any other sentence.
bool ExtractReceiverClock(const std::string& buffer, platform::DateTime& utc);
// "RMC", "GSA", ...: characters 3 to 5 of the display text.
std::string SentenceType(const std::string& displayText);
// The navigation system named by the second letter of the address ("P" of GPRMC).
std::string TalkerName(char talkerLetter);
// The talker letter of a display text or buffer-free text ('\0' when too short).
char TalkerLetter(const std::string& displayText);
// "Север", "Юг", "Восток", "Запад" for the whole field "N", "S", "E", "W"; else "Неизвестно".
std::string HemisphereName(const std::string& field);

inline constexpr const char* kUnknownName = "Неизвестно";

}  // namespace timedrvgnss
