/* A C program that uses the library through TesTools.h alone: it is built as C11 with every
   warning an error, and calls exports of each family, checking what they answer. It runs
   without a Qt application, in a private registry folder, on the simulated clock. */
#define _POSIX_C_SOURCE 200809L /* setenv, for the time-zone checks */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "TesTools.h"
#include "host_objects.h"

/* The address of every export (made by the build from the export list). */
typedef void (*TExportAddress)(void);
extern const TExportAddress kEveryExport[];
extern const size_t kEveryExportLength;

static int failures = 0;

#define CHECK(condition)                                                   \
  do {                                                                     \
    if (!(condition)) {                                                    \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                          \
    }                                                                      \
  } while (0)

#define CHECK_TEXT(actual, expected) CHECK(strcmp((actual), (expected)) == 0)

static void Dates(void) {
  char text[64];
  const double date = TSRStrToDate("15.03.2024");
  CHECK(GetYear(date) == 2024 && GetMonth(date) == 3 && GetDay(date) == 15);
  CHECK(TSRDateToStr(date, text, (int32_t)sizeof text) == 10);
  CHECK_TEXT(text, "15.03.2024");

  /* The length answer, and a cut text that still ends in a NUL. */
  CHECK(TSRDateToStr(date, NULL, 0) == 10);
  char small[5];
  memset(small, 'x', sizeof small);
  CHECK(TSRDateToStr(date, small, (int32_t)sizeof small) == 10);
  CHECK_TEXT(small, "15.0");

  double stepped = date;
  IncMonth(&stepped, 1);
  CHECK(TSRDateToStr(stepped, text, (int32_t)sizeof text) == 10);
  CHECK_TEXT(text, "15.04.2024");

  const TDiscret twoDays = {dkDay, 2, 0};
  CHECK(DiscretsInInterval(&twoDays, date, date + 10) == 5);
  double down = date + 0.75, up = date + 0.75;
  CorrectDateForDays(&down, 1, false);
  CorrectDateForDays(&up, 1, true);
  CHECK(down == date && up == date + 1);

  /* Six BCD bytes with a zero byte among them: the length carries it. */
  const char bcd[6] = {0x14, 0x30, 0x00, 0x15, 0x03, 0x24};
  const double decoded = SixBytesToDateTime(bcd, 6, 0, 6);
  CHECK(TSRDateTimeToStr(decoded, text, (int32_t)sizeof text) == 19);
  CHECK_TEXT(text, "15.03.2024 14:30:00");
  uint16_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 99;
  EncodeSixBytesDateTime(bcd, 6, 0, &day, &month, &year, &hour, &minute, &second);
  CHECK(day == 15 && month == 3 && year == 2024 && hour == 14 && minute == 30 && second == 0);

  CHECK(IsValidDate("29.02.2024") && !IsValidDate("30.02.2024"));
  CHECK(IntToStrWithText(21, "день", "дня", "дней", text, (int32_t)sizeof text) == (int32_t)strlen("21 день"));
  CHECK_TEXT(text, "21 день");
}

/* The C library's daylight flag at noon of a day of `year` in the zone in force. */
static int DaylightAtNoon(int year, int month, int day) {
  struct tm noon;
  memset(&noon, 0, sizeof noon);
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  tzset();
  mktime(&noon);
  return noon.tm_isdst > 0 ? 1 : 0;
}

/* Zones whose switch is written as 24:00 of a day (Santiago keeps summer time over the new
   year, Cairo over July): the library's answer for 15 January and 15 July of the clock's year
   (the simulated clock runs with the real one) is the C library's. */
static void ZonesSwitchingAtTheEndOfADay(void) {
  static const char* const kZones[] = {"America/Santiago", "Africa/Cairo"};
  const char* old = getenv("TZ");
  char saved[256] = "";
  if (old != NULL) snprintf(saved, sizeof saved, "%s", old);
  const time_t seconds = time(NULL);
  const int year = localtime(&seconds)->tm_year + 1900;
  char text[32];
  snprintf(text, sizeof text, "15.01.%04d", year);
  const double january = TSRStrToDate(text);
  snprintf(text, sizeof text, "15.07.%04d", year);
  const double july = TSRStrToDate(text);

  for (size_t i = 0; i < sizeof kZones / sizeof kZones[0]; ++i) {
    setenv("TZ", kZones[i], 1);
    CHECK(GetSystemZone(january) == DaylightAtNoon(year, 1, 15));
    CHECK(GetSystemZone(july) == DaylightAtNoon(year, 7, 15));
  }
  if (old != NULL) setenv("TZ", saved, 1);
  else unsetenv("TZ");
  tzset();
}

static void PacketsRoutesAndBytes(void) {
  TPacket packet = {0};
  SetCommandInPacket(&packet, 0x0107, "AB", -1);
  CHECK(packet.Len == 6);
  char text[600];
  CHECK(PacketToString(&packet, text, (int32_t)sizeof text) == 18);
  CHECK_TEXT(text, "02_01_07_41_42_03_");
  TPacket back = {0};
  StringToPacket(text, &back);
  CHECK(back.Len == 6 && memcmp(back.Data, packet.Data, 6) == 0);

  /* The 260-byte form holds NULs: the answer gives its length. */
  char record[260];
  CHECK(PacketToOleString(&packet, record, (int32_t)sizeof record) == 260);
  TPacket copy = {0};
  OleStringToPacket(record, 260, &copy);
  CHECK(copy.Len == 6 && copy.Data[5] == 0x03);

  TPacket check = {0};
  check.Len = 9;
  memcpy(check.Data, "123456789", 9);
  CHECK(Calc16Crc(&check, 0, 9) == (0x31C3 | 0x8080));

  int32_t route = 0x1357;
  CHECK(Extract1stDigitInRoute(&route) == 1 && route == 0x0357);
  CHECK(MirrRoute(0x1357) == 0x7531);

  uint8_t bits = 0;
  SetBit(3, &bits);
  CHECK(bits == 0x08 && IsBit(3, bits));
  int64_t wide = 0;
  SetBitInt64(40, &wide);
  CHECK(wide == ((int64_t)1 << 40));

  /* String handles: insert, take a part, peek at the length, release. */
  const int32_t handle = StringToIntegerAddress("hello", -1);
  CHECK(InsertStringToIntegerAddress(" world", -1, handle, 99));
  int32_t length = -1;
  CHECK(ExtractStringFromIntegerAddress(handle, 1, 5, text, (int32_t)sizeof text, &length));
  CHECK(length == 5);
  CHECK_TEXT(text, "hello");
  CHECK(IntegerAddressToString(handle, NULL, 0, &length) && length == 6);
  CHECK(IntegerAddressToString(handle, text, (int32_t)sizeof text, &length));
  CHECK_TEXT(text, " world");
  CHECK(!IntegerAddressToString(handle, text, (int32_t)sizeof text, &length));

  /* A byte queue with a NUL inside: first in, first out. */
  TByteString queue = {0, 0, NULL};
  CHECK(DataToLIFOString("A\0B", 3, &queue));
  CHECK(DataToLIFOString("CD", 2, &queue));
  CHECK(queue.Length == 5);
  char taken[3];
  CHECK(DataFromLIFOString(taken, 3, &queue));
  CHECK(memcmp(taken, "A\0B", 3) == 0 && queue.Length == 2 && memcmp(queue.Data, "CD", 2) == 0);
  TByteStringClear(&queue);
  CHECK(!DataToLIFOString("x", 1, NULL));

  const uint8_t address[4] = {192, 168, 0, 7};
  CHECK(IP_Ord(address, 0, 4, text, (int32_t)sizeof text) == (int32_t)strlen("192.168.0.7"));
  CHECK_TEXT(text, "192.168.0.7");
}

static void TimersTasksAndCounters(void) {
  TTickTimer* timer = CreateTickTimer();
  CHECK(timer != NULL);
  CHECK(GetTickTimerElapsedMilliSeconds(timer) >= 0);
  CHECK(!ItIsTickTimerTimeout(timer, 3600));
  DestroyTickTimer(&timer);
  CHECK(timer == NULL);

  TValueRecord value = {0};
  SetStatusInfo(&value, 5, true);
  CHECK(value.Status == (1u << 5) && GetStatusInfo(&value, 5) && !GetStatusInfo(&value, 4));

  TUserTask* task = HostMakeTask("measure", 3, 1);
  SetAllTaskValuesInModify(task, 1);
  CHECK((HostValue(task, 2)->Flags & kValueFlagInModify) != 0);
  TUserTask* copy = CopyTaskOnly(task);
  CHECK(copy != NULL && DataOfTasksAreEqual(task, copy) && HostValueCount(copy) == 0);
  HostFreeTask(copy);

  /* Announced total, then ready values, counted in the library's tree. */
  SetTaskvaluesCount(task, -10);
  AddTaskValuesCount(1, 2, task);
  CHECK(GetTaskTotalValuesCount(1, 2, task) == 10 && GetTaskReadyValuesCount(1, 2, task) == 0);
  SetTaskvaluesCount(task, 4);
  AddTaskValuesCount(1, 2, task);
  CHECK(GetPQLTotalValuesCount(1, 2) == 6 && GetScriptReadyValuesCount(1) == 4 && GetAllReadyValuesCount() == 4);
  DeleteAllValuesCount();
  CHECK(GetAllTotalValuesCount() == 0);

  /* The logger: the task's name labels the line. */
  TMessageLogger* logger = HostMakeLogger();
  AddMsgToLogger(mkError, "message one", "source", "extra", logger, NULL);
  CHECK(strstr(HostLastLine(logger), "message one") != NULL);
  CHECK(strstr(HostLastLine(logger), "source\textra") != NULL);
  AddToLogger(task, mkWarning, "message two", "", logger);
  CHECK(strstr(HostLastLine(logger), "message two") != NULL);
  HostFreeLogger(logger);
  HostFreeTask(task);
}

static void Registry(void) {
  char text[64] = "unchanged";
  int32_t length = -1;
  CHECK(!ParIdIndexOf(7, text, (int32_t)sizeof text, &length));
  CHECK_TEXT(text, "unchanged");
  CHECK(GetTessaroComServerFileName(text, (int32_t)sizeof text) == -1);
  CHECK_TEXT(text, "unchanged");
  CHECK(ThereIsICRSupport());
  CHECK(GetBLDMaket() == 130 && GetBLDMaket() == 131);

  /* The port list goes to the registry and comes back in order. */
  TStringList* ports = NULL;
  CreateAndReadPortList(&ports);
  CHECK(ports != NULL);
  if (ports == NULL) return;
  TStringListClear(ports); /* whatever an earlier run stored */
  CHECK(TStringListAdd(ports, "COM3", 0) == 0 && TStringListAdd(ports, "COM1", 0) == 0);
  WriteAndFreePortList(&ports);
  CHECK(ports == NULL);
  CreateAndReadPortList(&ports);
  CHECK(ports != NULL && ports->Count == 2);
  if (ports != NULL && ports->Count == 2) {
    CHECK_TEXT(ports->Items[0].Text, "COM3");
    CHECK_TEXT(ports->Items[1].Text, "COM1");
  }
  WriteAndFreePortList(&ports);

  TStringList status = {0, 0, NULL};
  CHECK(TSRStatusToStringList(0, &status, true, 0, "") == 0 && status.Count == 1);
  CHECK(TSRStatusToStringList(0, &status, false, (uint64_t)1 << 40, "bit %d") == 0 && status.Count == 2);
  TStringListClear(&status);
  CHECK(TSRStatusToStringList(0, NULL, true, 0, "") == (int32_t)0x80070057);
}

static void WindowsWithoutApplication(void) {
  CHECK(TSRErrorBox(NULL, "text") == 0);
  CHECK(TSRMessageBox(NULL, "caption", "text", 0x4) == 0);
  char computer[32] = "unchanged";
  CHECK(!SelectComp("title", computer, (int32_t)sizeof computer, NULL));
  CHECK_TEXT(computer, "unchanged");
  CHECK(ShowDebugDataSet(NULL) == 0);
  ShowAbout(NULL, NULL); /* returns without a box */
}

static void Utilities(void) {
  char text[64];
  CHECK(StringToInteger("$1F", 0) == 31 && StringToInteger("junk", -5) == -5);
  CHECK(LeadingZeros("7", 3, text, (int32_t)sizeof text) == 3);
  CHECK_TEXT(text, "007");
  CHECK(ExtractOnlyName("/a/b/name.tar.gz", text, (int32_t)sizeof text) == 8);
  CHECK_TEXT(text, "name.tar");
  CHECK(BooleanToStr(true, text, (int32_t)sizeof text) == (int32_t)strlen("Да"));
  CHECK_TEXT(text, "Да");
  CHECK(StringInString("ell", "hello") && BackPos("l", "hello") == 4);

  /* Byte for byte, a NUL included. */
  const char cp866[3] = {(char)0x80, 0x00, (char)0xA0};
  char converted[3];
  CHECK(DOS2Win(cp866, 3, converted, (int32_t)sizeof converted) == 3);
  CHECK((unsigned char)converted[0] == 0xC0 && converted[1] == 0);

  const char* scratch = getenv("TESSARO_TEST_SCRATCH");
  char path[512];
  snprintf(path, sizeof path, "%s/c_caller_size.bin", scratch ? scratch : "/tmp");
  FILE* file = fopen(path, "wb");
  CHECK(file != NULL);
  if (file != NULL) {
    fwrite("12345", 1, 5, file);
    fclose(file);
    CHECK(GetFileSize(path) == 5);
    remove(path);
  }
  CHECK(GetFileSize(path) == -1);

  void* module = NULL;
  FreeAndNilLibrary(&module);
  CHECK(module == NULL);

  TVersionRecord version;
  memset(&version, 'x', sizeof version);
  GetAppVersion(&version);
  CHECK_TEXT(version.ProductVersion, "1.0.0.0");
  CHECK_TEXT(version.CompanyName, "");
}

int main(void) {
  /* The registry checks write: never into the default registry folder. */
  const char* registry = getenv("TESSARO_REGISTRY_DIR");
  if (registry == NULL || *registry == '\0') {
    fprintf(stderr, "run through ctest: TESSARO_REGISTRY_DIR must name a private registry folder\n");
    return 2;
  }
  for (size_t i = 0; i < kEveryExportLength; ++i) CHECK(kEveryExport[i] != NULL);
  Dates();
  ZonesSwitchingAtTheEndOfADay();
  PacketsRoutesAndBytes();
  TimersTasksAndCounters();
  Registry();
  WindowsWithoutApplication();
  Utilities();
  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
