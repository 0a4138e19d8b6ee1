// Exports: date and interval arithmetic. Errors of bad arguments leave as the library's
// exceptions (see TesTools.h).
#include "TesTools.h"
#include "c_boundary.h"
#include "testools/date_texts.h"
#include "testools/daylight.h"
#include "testools/discrets.h"
#include "testools/period_texts.h"
#include "testools/waits.h"

using testools::boundary::BytesIn;
using testools::boundary::TextIn;
using testools::boundary::TextOut;

namespace {
// A null date or discret: nothing to step and nothing to step by.
template <typename Step>
void Replace(double* date, Step step) {
  // Null date: the step is never called, so nothing is read or written.
  if (date) *date = step(*date);
}
// A null discret acts as a value-initialised TDiscret.
const TDiscret kNoDiscret{};
const TDiscret& DiscretOr(const TDiscret* discret) { return discret ? *discret : kNoDiscret; }
}  // namespace

extern "C" {

void IncDiscret(double* date, const TDiscret* discret) {
  // Each step below reads *date and writes back the library function's answer in place.
  Replace(date, [&](double value) { return testools::IncDiscret(value, DiscretOr(discret)); });
}
void DecDiscret(double* date, const TDiscret* discret) {
  Replace(date, [&](double value) { return testools::DecDiscret(value, DiscretOr(discret)); });
}
void IncYear(double* date, int32_t years) {
  // Years go in the second argument and months in the third of CalendarStep; IncQuarter and
  // IncMonth pass zero years.
  Replace(date, [&](double value) { return testools::CalendarStep(value, years, 0); });
}
void IncQuarter(double* date, int32_t quarters) {
  // The product is formed in 64 bits before it is narrowed to the month count CalendarStep takes.
  const auto months = static_cast<int32_t>(int64_t{quarters} * testools::kMonthsPerQuarter);
  Replace(date, [&](double value) { return testools::CalendarStep(value, 0, months); });
}
void IncMonth(double* date, int32_t months) {
  Replace(date, [&](double value) { return testools::CalendarStep(value, 0, months); });
}
void IncDay(double* date, int32_t days) {
  // Whole days are added straight to the value, without CalendarStep.
  Replace(date, [&](double value) { return value + days; });
}
void IncMinute(double* date, int32_t minutes) {
  Replace(date, [&](double value) { return testools::IncMinute(value, minutes); });
}
void IncSeconds(double* date, int32_t seconds) {
  // Gives the same value as AddSeconds(seconds, *date).
  Replace(date, [&](double value) { return value + seconds / testools::kSecondsPerDay; });
}
// Seconds come first here and the date second, unlike IncSeconds.
double AddSeconds(int32_t seconds, double date) { return date + seconds / testools::kSecondsPerDay; }

uint16_t GetYear(double date) { return testools::GetYear(date); }
uint16_t GetMonth(double date) { return testools::GetMonth(date); }
uint16_t GetDay(double date) { return testools::GetDay(date); }
// Same answer as GetMonth.
uint16_t ExtractMonth(double date) { return testools::GetMonth(date); }
uint16_t GetQuarter(double date) { return testools::GetQuarter(date); }
int32_t QuarterForMonth(int32_t month) { return testools::QuarterForMonth(month); }
// Passed straight to testools::CutTime; unlike the Set exports, the date is answered, not replaced
// in place.
double CutTime(double date) { return testools::CutTime(date); }
void SetFirstDayOfMonth(double* date) {
  Replace(date, [&](double value) { return testools::FirstDayOfMonth(value); });
}
void SetFirstDayOfYear(double* date) {
  Replace(date, [&](double value) { return testools::FirstDayOfYear(value); });
}
void SetFirstDayOfFirstMonthOfQuarter(double* date) {
  Replace(date, [&](double value) { return testools::FirstDayOfQuarter(value); });
}
void SetFirstDayOfPrevMonth(double* date) {
  // Steps back one month first, then goes to that month's first day: a date in March gives the
  // first of February.
  Replace(date, [&](double value) { return testools::FirstDayOfMonth(testools::CalendarStep(value, 0, -1)); });
}
int64_t DateTimeToSeconds(double date) { return testools::DateTimeToSeconds(date); }
// Unlike DateTimeToSeconds, the product itself is answered as a double, fractions included.
double DateTimeToDoubleSeconds(double date) { return date * testools::kSecondsPerDay; }
double RoundDateTime(double date) { return testools::RoundDateTime(date); }
bool DateIsCorrect(uint16_t year, uint16_t month, uint16_t day) { return testools::DateIsCorrect(year, month, day); }
bool TimeIsCorrect(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms) {
  return testools::TimeIsCorrect(hour, minute, second, ms);
}

// The date is replaced by what CorrectDateForDiscret answers for the given rounding direction; a
// null discret acts as the value-initialised one.
void CorrectDateForDiscret(double* date, const TDiscret* discret, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForDiscret(value, DiscretOr(discret), roundUp); });
}
void CorrectDateForYears(double* date, int32_t n, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForYears(value, n, roundUp); });
}
void CorrectDateForQuarters(double* date, int32_t n, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForQuarters(value, n, roundUp); });
}
void CorrectDateForMonths(double* date, int32_t n, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForMonths(value, n, roundUp); });
}
void CorrectDateForDays(double* date, int32_t n, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForDays(value, n, roundUp); });
}
void CorrectDateForMinutes(double* date, int32_t n, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForMinutes(value, n, roundUp); });
}
void CorrectDateForSeconds(double* date, int32_t n, bool roundUp) {
  Replace(date, [&](double value) { return testools::CorrectDateForSeconds(value, n, roundUp); });
}
double DiscretToDateTime(const TDiscret* discret) { return testools::DiscretToDateTime(DiscretOr(discret)); }
// start and end pass through unchanged; a null discret is the value-initialised one.
int32_t DiscretsInInterval(const TDiscret* discret, double start, double end) {
  return testools::DiscretsInInterval(DiscretOr(discret), start, end);
}

// BytesIn reads a null pointer as no bytes and a negative length as up to the first NUL.
double SixBytesToDateTime(const char* bytes, int32_t length, int32_t offset, int32_t count) {
  return testools::SixBytesToDateTime(BytesIn(bytes, length), offset, count);
}
void EncodeSixBytesDateTime(const char* bytes, int32_t length, int32_t offset, uint16_t* day, uint16_t* month,
                            uint16_t* year, uint16_t* hour, uint16_t* minute, uint16_t* second) {
  // A field without a place to go is still decoded; its value is dropped.
  uint16_t none[6] = {};
  // Fields are kept in the decoder's order, hour first, not the parameters' order. A null pointer
  // is pointed at a zeroed spare so decoding runs in full.
  uint16_t* const fields[6] = {hour ? hour : &none[0],   minute ? minute : &none[1], second ? second : &none[2],
                               day ? day : &none[3],     month ? month : &none[4],   year ? year : &none[5]};
  // f starts from the caller's current values, or 0 for a missing field, and whatever
  // DecodeSixBytes leaves in it is written back narrowed to 16 bits.
  testools::SixByteFields f{*fields[0], *fields[1], *fields[2], *fields[3], *fields[4], *fields[5]};
  testools::DecodeSixBytes(BytesIn(bytes, length), offset, f);
  *fields[0] = static_cast<uint16_t>(f.hour);
  *fields[1] = static_cast<uint16_t>(f.minute);
  *fields[2] = static_cast<uint16_t>(f.second);
  *fields[3] = static_cast<uint16_t>(f.day);
  *fields[4] = static_cast<uint16_t>(f.month);
  *fields[5] = static_cast<uint16_t>(f.year);
}
// Only a single byte is taken in; the conversion itself is testools::BCDTOInt.
int32_t BCDTOInt(uint8_t value) { return testools::BCDTOInt(value); }
int32_t IntToBCD(int32_t value) { return testools::IntToBCD(value); }
// A null text is parsed as the empty one.
double StringToDateTime(const char* text) { return testools::StringToDateTime(TextIn(text)); }

// As for every text answer here, at most size - 1 bytes and a NUL are written and the full length
// is answered, so a result of size or more means the text was cut. For example, a 10-byte text
// into size 8 keeps 7 bytes and answers 10.
int32_t TSRDateToStr(double date, char* text, int32_t size) { return TextOut(testools::TSRDateToStr(date), text, size); }
int32_t TSRTimeToStr(double date, char* text, int32_t size) { return TextOut(testools::TSRTimeToStr(date), text, size); }
int32_t TSRDateTimeToStr(double date, char* text, int32_t size) { return TextOut(testools::TSRDateTimeToStr(date), text, size); }
double TSRStrToDate(const char* text) { return testools::TSRStrToDate(TextIn(text)); }
double TSRStrToTime(const char* text) { return testools::TSRStrToTime(TextIn(text)); }
double TSRStrToDateTime(const char* text) { return testools::TSRStrToDateTime(TextIn(text)); }
bool IsValidDate(const char* text) { return testools::IsValidDate(TextIn(text)); }
bool IsValidTime(const char* text) { return testools::IsValidTime(TextIn(text)); }
int32_t DateTimeToStrWithMilliSec(double date, char* text, int32_t size) { return TextOut(testools::DateTimeToStrWithMilliSec(date), text, size); }
int32_t DatePeriodToText(double date, char* text, int32_t size) { return TextOut(testools::DatePeriodToText(date), text, size); }
// asPeriod is passed through unchanged; the buffer rules are those of TSRDateToStr.
int32_t DateTimeToText(bool asPeriod, double date, char* text, int32_t size) {
  return TextOut(testools::DateTimeToText(asPeriod, date), text, size);
}
// The three word forms arrive as NUL-terminated texts, a null one read as empty; choosing among
// them is left to testools::IntToStrWithText.
int32_t IntToStrWithText(int32_t number, const char* one, const char* few, const char* many, char* text,
                         int32_t size) {
  return TextOut(testools::IntToStrWithText(number, TextIn(one), TextIn(few), TextIn(many)), text, size);
}

int32_t GetSystemZone(double date) { return testools::GetSystemZone(date); }
double GetDatetimeByZone(int32_t zone, int32_t valueZone, double date) {
  return testools::GetDatetimeByZone(zone, valueZone, date);
}
bool ItIsTimeout(int32_t seconds, double since) { return testools::ItIsTimeout(seconds, since); }
void ThreadWaiting(int32_t milliseconds) { testools::ThreadWaiting(milliseconds); }

}  // extern "C"
