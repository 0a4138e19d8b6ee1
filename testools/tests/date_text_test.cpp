// Binary and text forms of dates, the family's fixed texts and the Russian period texts.
#include <gtest/gtest.h>

#include "TesTools.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "testools/date_texts.h"
#include "testools/regional_settings.h"

namespace {

// Dates are day counts from At(1899, 12, 30), which is 0.0, with the time as the fraction of a
// day.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return platform::EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// Builds the string from raw byte values, so zero bytes and bytes above 0x7F are kept.
std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The century of today's date, which six-byte and two-digit years fall into.
int Century() {
  // Integer division drops the last two digits, so 2026 gives 2000.
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(platform::Now(), y, m, d);
  return y / 100 * 100;
}

// Returns the message of a std::exception that f throws, or "no error" when it returns normally;
// other exception types are not caught here.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

// The six BCD bytes are, in order, hour, minute, second, day, month and two-digit year. The second
// argument is the start offset and the third is the byte count.
TEST(DateForms, SixByteBcdDateTimes) {
  const int c = Century();
  const std::string good = Bytes({0x14, 0x30, 0x05, 0x15, 0x03, 0x24});
  EXPECT_EQ(SixBytesToDateTime(good, 0, 6), At(c + 24, 3, 15, 14, 30, 5));
  EXPECT_EQ(SixBytesToDateTime("xx" + good, 2, 6), At(c + 24, 3, 15, 14, 30, 5));
  // A month that does not exist leaves the time on day zero; an hour that does not, the date.
  EXPECT_NEAR(SixBytesToDateTime(Bytes({0x14, 0x30, 0x05, 0x15, 0x13, 0x24}), 0, 6), 0.604224537, 1e-9);
  EXPECT_EQ(SixBytesToDateTime(Bytes({0x25, 0x30, 0x05, 0x15, 0x03, 0x24}), 0, 6), At(c + 24, 3, 15));
  // Bytes beyond the count or the text are 0: no day and month, so the time alone.
  EXPECT_EQ(SixBytesToDateTime(good, 0, 3), At(1899, 12, 30, 14, 30, 5));
  // Starting at offset 4 reads 0x03 and 0x24 as hour 3 and minute 24. The bytes past the text read
  // as 0.
  EXPECT_EQ(SixBytesToDateTime(good, 4, 6), At(1899, 12, 30, 3, 24)) << "month and year bytes read as hour and minute";
  EXPECT_EQ(SixBytesToDateTime(good, 40, 6), 0.0);
  EXPECT_EQ(ErrorOf([] { SixBytesToDateTime(Bytes({0x14, 0x5A}), 0, 6); }), "'5A' is not a valid integer value");

  uint16_t day = 99, month = 99, year = 99, hour = 99, minute = 99, second = 99;
  // Fields are filled in the same byte order and only for the bytes present, so four bytes set
  // hour through day.
  EncodeSixBytesDateTime(Bytes({0x23, 0x59, 0x58, 0x31}), 0, day, month, year, hour, minute, second);
  EXPECT_EQ(hour, 23);
  EXPECT_EQ(minute, 59);
  EXPECT_EQ(second, 58);
  EXPECT_EQ(day, 31);
  EXPECT_EQ(month, 99) << "a field past the end stays untouched";
  EXPECT_EQ(year, 99);
  EncodeSixBytesDateTime(good, 0, day, month, year, hour, minute, second);
  EXPECT_EQ(year, c + 24);
}

TEST(DateForms, BcdNumbers) {
  // The hex digits are read as decimal digits, so 0x59 gives 59; a nibble above 9 throws.
  EXPECT_EQ(BCDTOInt(0x59), 59);
  EXPECT_EQ(BCDTOInt(0x00), 0);
  EXPECT_EQ(ErrorOf([] { BCDTOInt(0xA1); }), "'A1' is not a valid integer value");
  EXPECT_EQ(IntToBCD(59), 0x59);
  // The decimal digits become hex nibbles, so 123 gives 0x123. A negative value, or one whose
  // digits do not fit in 32 bits, throws with a '$'-prefixed text.
  EXPECT_EQ(IntToBCD(123), 0x123);
  EXPECT_EQ(IntToBCD(0), 0);
  EXPECT_EQ(ErrorOf([] { IntToBCD(-5); }), "'$-5' is not a valid integer value");
  EXPECT_EQ(ErrorOf([] { IntToBCD(1234567890); }), "'$1234567890' is not a valid integer value");
}

TEST(DateForms, CompactTexts) {
  const int c = Century();
  // The text is YYMMDD followed by hhmm and optional ss. Ten characters give midnight of the date,
  // twelve add the time, and extra characters are ignored. Fewer than six characters, or an empty
  // text, give -1.
  EXPECT_EQ(StringToDateTime("2403151430"), At(c + 24, 3, 15));
  EXPECT_EQ(StringToDateTime("240315143005"), At(c + 24, 3, 15, 14, 30, 5));
  EXPECT_EQ(StringToDateTime("240315143005999"), At(c + 24, 3, 15, 14, 30, 5));
  EXPECT_EQ(StringToDateTime("24031"), -1.0);
  EXPECT_EQ(StringToDateTime(""), -1.0);
  // The error texts rebuild the fields with separators, as in '24.13.15' and '25:60:00'.
  EXPECT_EQ(ErrorOf([] { StringToDateTime("241315"); }), "'24.13.15' is not a valid date");
  EXPECT_EQ(ErrorOf([] { StringToDateTime("240315256000"); }), "'25:60:00' is not a valid time");
  EXPECT_EQ(ErrorOf([] { StringToDateTime("24a315"); }), "'24.a3.15' is not a valid date");
  EXPECT_EQ(TSRDateToStr(At(2024, 5, 6)), "06.05.2024") << "the failed reads left the formats as they were";
}

TEST(DateForms, TwoDigitYearsFallWithinFiftyYearsBack) {
  struct Case {
    int yy, now, year;
  } cases[] = {{0, 2026, 2000}, {75, 2026, 2075}, {76, 2026, 1976}, {99, 2026, 1999}, {49, 2099, 2049}, {48, 2099, 2148}};
  // The year is placed within now-50 .. now+49: in 2026 that is 1976 to 2075, so 76 gives 1976 and
  // 75 gives 2075.
  for (const Case& c : cases) EXPECT_EQ(testools::WindowedYear(c.yy, c.now), c.year) << c.yy << " in " << c.now;
}

TEST(DateForms, FamilyTextsWriteAndRead) {
  EXPECT_EQ(TSRDateTimeToStr(At(2024, 3, 15)), "15.03.2024");
  // A date whose time is only milliseconds is still written as the date alone.
  EXPECT_EQ(TSRDateTimeToStr(At(2024, 3, 15, 0, 0, 0, 500)), "15.03.2024");
  EXPECT_EQ(TSRDateTimeToStr(At(2024, 3, 15, 7, 5, 9)), "15.03.2024 07:05:09");
  EXPECT_EQ(TSRTimeToStr(At(2024, 3, 15, 7, 5, 9)), "07:05:09");
  EXPECT_EQ(DateTimeToStrWithMilliSec(At(2024, 3, 15, 7, 5, 9, 42)), "07:05:09.042");

  EXPECT_EQ(TSRStrToDate("15.03.2024"), At(2024, 3, 15));
  // A leading space and single-digit fields are accepted, and a two-digit year is taken into
  // today's century.
  EXPECT_EQ(TSRStrToDate(" 5.3.24"), At(Century() + 24, 3, 5));
  // Times come back on day zero, and the seconds are optional.
  EXPECT_EQ(TSRStrToTime("7:05"), At(1899, 12, 30, 7, 5));
  EXPECT_EQ(TSRStrToTime("07:05:09"), At(1899, 12, 30, 7, 5, 9));
  EXPECT_EQ(TSRStrToDateTime("15.03.2024 07:05:09"), At(2024, 3, 15, 7, 5, 9));
  EXPECT_EQ(TSRStrToDateTime("15.03.2024"), At(2024, 3, 15));
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(TSRStrToDate("15.03"), year, month, day);
  EXPECT_EQ(month * 100 + day, 315) << "day and month alone are a date of this year";

  struct Bad {
    std::function<void()> read;
    const char* message;
  } bad[] = {
      {[] { TSRStrToDate("31.04.2024"); }, "'31.04.2024' is not a valid date"},
      {[] { TSRStrToDate("15/03/2024"); }, "'15/03/2024' is not a valid date"},
      {[] { TSRStrToDate("15.03.2024x"); }, "'15.03.2024x' is not a valid date"},
      {[] { TSRStrToTime("24:00"); }, "'24:00' is not a valid time"},
      {[] { TSRStrToTime("12"); }, "'12' is not a valid time"},
      {[] { TSRStrToDateTime("15.03.2024 7"); }, "'15.03.2024 7' is not a valid date and time"},
  };
  // Each bad text must throw EConvertError with exactly that message. A read that returns normally
  // is recorded as a failure and the loop goes on.
  for (const Bad& b : bad) {
    try {
      b.read();
      ADD_FAILURE() << "read without error: " << b.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(DateForms, ValidityChecksNeedTheSeparatorAndAReadableText) {
  TSRDateTimeToStr(0);  // the family's separators in force
  struct Case {
    bool (*check)(const std::string&);
    const char* text;
    bool valid;
  } cases[] = {
      {IsValidDate, "15.03.2024", true}, {IsValidDate, "15032024", false}, {IsValidDate, "30.02.2024", false},
      {IsValidDate, "", false},          {IsValidTime, "23:59:59", true},  {IsValidTime, "2359", false},
      {IsValidTime, "23:60", false},     {IsValidTime, "ab:cd", false},
  };
  // A text without the separator fails, as do a day that does not exist, a minute of 60 and
  // letters.
  for (const Case& c : cases) EXPECT_EQ(c.check(c.text), c.valid) << c.text;
}

TEST(PeriodTexts, RussianPluralsAndPeriods) {
  struct Case {
    double days;
    const char* text;
  } periods[] = {{1, "1 день"},    {2, "2 дня"},     {5, "5 дней"},     {11, "11 дней"},  {21, "21 день"},
                 {112, "112 дней"}, {0.9, "0 дней"}, {104, "104 дня"},  {111, "111 дней"}, {-1, "-1 дней"}};
  // A count ending in 1 (but not 11) takes "день", and one ending in 2 to 4 (but not 12 to 14)
  // takes "дня". Every other count takes "дней", including any negative count. Fractions are
  // truncated, so 0.9 gives "0 дней".
  for (const Case& c : periods) EXPECT_EQ(DatePeriodToText(c.days), c.text) << c.days;
  EXPECT_EQ(IntToStrWithText(3, "файл", "файла", "файлов"), "3 файла");
  EXPECT_EQ(IntToStrWithText(-3, "файл", "файла", "файлов"), "-3 файлов");

  TSRTimeToStr(0);  // long time format "hh:nn:ss"
  // With false, a value with no date part gives the time alone, and a full date gives the long
  // date followed by the time. With true, the whole days come first as a plural count and are left
  // out when there are none.
  EXPECT_EQ(DateTimeToText(false, 0.5), "12:00:00");
  EXPECT_EQ(DateTimeToText(true, 3.25), "3 дня 06:00:00");
  EXPECT_EQ(DateTimeToText(true, 0.25), "06:00:00");
  EXPECT_EQ(DateTimeToText(false, At(2024, 3, 15, 14, 30, 5)), "15 марта 2024 г. 14:30:05");
}

TEST(RegionalSettings, LocalePatternsBecomeTheFamilysPatterns) {
  struct Case {
    bool date;
    const char* locale;
    bool known;
    const char* pattern;
    char separator;
  } cases[] = {
      {true, "%d.%m.%Y", true, "dd.mm.yyyy", '.'},   {true, "%m/%d/%y", true, "mm/dd/yy", '/'},
      {true, "%Y-%m-%d", true, "yyyy-mm-dd", '-'},   {true, "%e %b %Y", false, "", 0},
      {true, "%d.%m", false, "", 0},                 {false, "%H:%M:%S", true, "hh:nn:ss", ':'},
      {false, "%T", true, "hh:nn:ss", ':'},          {false, "%I:%M:%S %p", true, "hh:nn:ss ampm", ':'},
      {false, "%k.%M", true, "h.nn", '.'},           {false, "%S", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string pattern;
    char separator = 0;
    const bool known = c.date ? testools::DatePatternFromLocale(c.locale, pattern, separator)
                              : testools::TimePatternFromLocale(c.locale, pattern, separator);
    EXPECT_EQ(known, c.known) << c.locale;
    // The pattern and separator are compared only when the conversion reports success.
    if (known) {
      EXPECT_EQ(pattern, c.pattern) << c.locale;
      EXPECT_EQ(separator, c.separator) << c.locale;
    }
  }
}
