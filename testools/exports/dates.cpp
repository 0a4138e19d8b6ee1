// Exports: date and interval arithmetic. Errors of bad arguments leave as the library's
// exceptions (see TesTools.h).
#include "TesTools.h"
#include "testools/date_texts.h"
#include "testools/daylight.h"
#include "testools/discrets.h"
#include "testools/period_texts.h"
#include "testools/waits.h"

extern "C" {

void IncDiscret(double& date, const TDiscret& discret) { date = testools::IncDiscret(date, discret); }
void DecDiscret(double& date, const TDiscret& discret) { date = testools::DecDiscret(date, discret); }
void IncYear(double& date, int32_t years) { date = testools::CalendarStep(date, years, 0); }
void IncQuarter(double& date, int32_t quarters) {
  date = testools::CalendarStep(date, 0, static_cast<int32_t>(int64_t{quarters} * testools::kMonthsPerQuarter));
}
void IncMonth(double& date, int32_t months) { date = testools::CalendarStep(date, 0, months); }
void IncDay(double& date, int32_t days) { date += days; }
void IncMinute(double& date, int32_t minutes) { date = testools::IncMinute(date, minutes); }
void IncSeconds(double& date, int32_t seconds) { date += seconds / testools::kSecondsPerDay; }
double AddSeconds(int32_t seconds, double date) { return date + seconds / testools::kSecondsPerDay; }

uint16_t GetYear(double date) { return testools::GetYear(date); }
uint16_t GetMonth(double date) { return testools::GetMonth(date); }
uint16_t GetDay(double date) { return testools::GetDay(date); }
uint16_t ExtractMonth(double date) { return testools::GetMonth(date); }
uint16_t GetQuarter(double date) { return testools::GetQuarter(date); }
int32_t QuarterForMonth(int32_t month) { return testools::QuarterForMonth(month); }
double CutTime(double date) { return testools::CutTime(date); }
void SetFirstDayOfMonth(double& date) { date = testools::FirstDayOfMonth(date); }
void SetFirstDayOfYear(double& date) { date = testools::FirstDayOfYear(date); }
void SetFirstDayOfFirstMonthOfQuarter(double& date) { date = testools::FirstDayOfQuarter(date); }
void SetFirstDayOfPrevMonth(double& date) { date = testools::FirstDayOfMonth(testools::CalendarStep(date, 0, -1)); }
int64_t DateTimeToSeconds(double date) { return testools::DateTimeToSeconds(date); }
double DateTimeToDoubleSeconds(double date) { return date * testools::kSecondsPerDay; }
double RoundDateTime(double date) { return testools::RoundDateTime(date); }
bool DateIsCorrect(uint16_t year, uint16_t month, uint16_t day) { return testools::DateIsCorrect(year, month, day); }
bool TimeIsCorrect(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms) {
  return testools::TimeIsCorrect(hour, minute, second, ms);
}

void CorrectDateForDiscret(double& date, const TDiscret& discret, bool roundUp) {
  date = testools::CorrectDateForDiscret(date, discret, roundUp);
}
void CorrectDateForYears(double& date, int32_t n, bool roundUp) { date = testools::CorrectDateForYears(date, n, roundUp); }
void CorrectDateForQuarters(double& date, int32_t n, bool roundUp) {
  date = testools::CorrectDateForQuarters(date, n, roundUp);
}
void CorrectDateForMonths(double& date, int32_t n, bool roundUp) {
  date = testools::CorrectDateForMonths(date, n, roundUp);
}
void CorrectDateForDays(double& date, int32_t n, bool roundUp) { date = testools::CorrectDateForDays(date, n, roundUp); }
void CorrectDateForMinutes(double& date, int32_t n, bool roundUp) {
  date = testools::CorrectDateForMinutes(date, n, roundUp);
}
void CorrectDateForSeconds(double& date, int32_t n, bool roundUp) {
  date = testools::CorrectDateForSeconds(date, n, roundUp);
}
double DiscretToDateTime(const TDiscret& discret) { return testools::DiscretToDateTime(discret); }
int32_t DiscretsInInterval(const TDiscret& discret, double start, double end) {
  return testools::DiscretsInInterval(discret, start, end);
}

double SixBytesToDateTime(const std::string& bytes, int32_t offset, int32_t count) {
  return testools::SixBytesToDateTime(bytes, offset, count);
}
void EncodeSixBytesDateTime(const std::string& bytes, int32_t offset, uint16_t& day, uint16_t& month, uint16_t& year,
                            uint16_t& hour, uint16_t& minute, uint16_t& second) {
  testools::SixByteFields f{hour, minute, second, day, month, year};
  testools::DecodeSixBytes(bytes, offset, f);
  day = static_cast<uint16_t>(f.day);
  month = static_cast<uint16_t>(f.month);
  year = static_cast<uint16_t>(f.year);
  hour = static_cast<uint16_t>(f.hour);
  minute = static_cast<uint16_t>(f.minute);
  second = static_cast<uint16_t>(f.second);
}
int32_t BCDTOInt(uint8_t value) { return testools::BCDTOInt(value); }
int32_t IntToBCD(int32_t value) { return testools::IntToBCD(value); }
double StringToDateTime(const std::string& text) { return testools::StringToDateTime(text); }

std::string TSRDateToStr(double date) { return testools::TSRDateToStr(date); }
std::string TSRTimeToStr(double date) { return testools::TSRTimeToStr(date); }
std::string TSRDateTimeToStr(double date) { return testools::TSRDateTimeToStr(date); }
double TSRStrToDate(const std::string& text) { return testools::TSRStrToDate(text); }
double TSRStrToTime(const std::string& text) { return testools::TSRStrToTime(text); }
double TSRStrToDateTime(const std::string& text) { return testools::TSRStrToDateTime(text); }
bool IsValidDate(const std::string& text) { return testools::IsValidDate(text); }
bool IsValidTime(const std::string& text) { return testools::IsValidTime(text); }
std::string DateTimeToStrWithMilliSec(double date) { return testools::DateTimeToStrWithMilliSec(date); }
std::string DatePeriodToText(double date) { return testools::DatePeriodToText(date); }
std::string DateTimeToText(bool asPeriod, double date) { return testools::DateTimeToText(asPeriod, date); }
std::string IntToStrWithText(int32_t number, const std::string& one, const std::string& few, const std::string& many) {
  return testools::IntToStrWithText(number, one, few, many);
}

int32_t GetSystemZone(double date) { return testools::GetSystemZone(date); }
double GetDatetimeByZone(int32_t zone, int32_t valueZone, double date) {
  return testools::GetDatetimeByZone(zone, valueZone, date);
}
bool ItIsTimeout(int32_t seconds, double since) { return testools::ItIsTimeout(seconds, since); }
void ThreadWaiting(int32_t milliseconds) { testools::ThreadWaiting(milliseconds); }

}  // extern "C"
