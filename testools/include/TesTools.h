#pragma once
// TesTools: the family-wide helper library. This is its one public header: the records that
// callers exchange with the library and the declarations of every export.
//
// Exports carry C linkage so that they appear in the library under their plain names; where a
// C++ type (std::string, a task, a logger) crosses, the caller is one of our own C++ programs
// built with the same compiler.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#define TESTOOLS_API __attribute__((visibility("default")))

// ---------------------------------------------------------------------------------------------
// Failures the library raises or recognises. A failure is reported in logs by the plain name of
// its class (EInOutError), so these keep the family's names.

class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A date, time or number that does not exist or does not read: "Invalid argument to date
// encode", "'%s' is not a valid date", "'%s' is not a valid integer value", ...
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Integer division by zero: "Division by zero".
class EDivByZero : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Floating-point division of a non-zero number by zero: "Floating point division by zero".
class EZeroDivide : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Floating-point 0 / 0: "Invalid floating point operation".
class EInvalidOp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A registry value of another type than the one read: "Invalid data type for '%s'".
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Packets

struct TPacket {
  int32_t Len = 0;          // data bytes in use, 0..256
  uint8_t Data[256] = {};
};
static_assert(sizeof(TPacket) == 260, "TPacket is exchanged as 260 raw bytes");
static_assert(offsetof(TPacket, Data) == 4);

// ---------------------------------------------------------------------------------------------
// Tick timers

struct TTickTimer {
  uint32_t WrapCount = 0;  // how often the tick count was seen to run over
  uint32_t LastTick = 0;   // tick count at the last reading
  uint32_t StartTick = 0;  // tick count at the start
};
static_assert(sizeof(TTickTimer) == 12, "tick timer record is 12 bytes");
static_assert(offsetof(TTickTimer, LastTick) == 4 && offsetof(TTickTimer, StartTick) == 8);

// ---------------------------------------------------------------------------------------------
// Task values

#pragma pack(push, 1)
struct TValueRecord {
  uint8_t Flags = 0;            // bit 0, bit 1 = in modify
  double TimeStamp = 0;         // date-time value
  uint64_t Status = 0;          // status bits
  uint8_t Payload[8] = {};      // carried unchanged
  uint8_t Ready = 0;            // non-zero: the value is ready
  uint8_t Extra[17] = {};       // carried unchanged
};
#pragma pack(pop)
static_assert(sizeof(TValueRecord) == 43, "value record is exchanged as 43 raw bytes");
static_assert(offsetof(TValueRecord, TimeStamp) == 1 && offsetof(TValueRecord, Status) == 9 &&
              offsetof(TValueRecord, Payload) == 17 && offsetof(TValueRecord, Ready) == 25 &&
              offsetof(TValueRecord, Extra) == 26);

constexpr uint8_t kValueFlagInModify = 0x02;
constexpr uint8_t kValueFlagsClearedOnAdd = 0x03;

// The task data block. Comments give each field's offset in the family's 80-byte record; the
// seven fields marked "key" together identify a task.
struct TRUserTaskData {
  int32_t LabelIndex = 0;         // 0: key; third number of the log label
  int32_t LabelMajor = 0;         // 4: key; first number of the log label
  uint8_t Reserved8[16] = {};     // 8..23: carried unchanged
  double KeyTimeFrom = 0;         // 24: key
  double KeyTimeTo = 0;           // 32: key
  int32_t LabelMinor = 0;         // 40: key; second number of the log label
  uint8_t KeyKind = 0;            // 44: key
  uint8_t Reserved45[7] = {};     // 45..51: carried unchanged
  std::string Name;               // 52: task name, the log label when not empty
  uint8_t StateByte = 0;          // 56
  uint8_t Reserved57[3] = {};     // 57..59: carried unchanged
  int32_t KeyExtra = 0;           // 60: key
  int32_t Reference = -1;         // 64
  std::string Text68;             // 68
  std::string Text72;             // 72
  std::string Text76;             // 76
};

class TLogger;
class TUserTask;

// The values of one item of a task. Every value added or removed moves the owner task's values
// count by one.
class TTaskItem {
 public:
  TTaskItem(TUserTask* owner, int32_t key) : Owner(owner), ItemKey(key) {}
  ~TTaskItem() { Clear(); }
  TTaskItem(const TTaskItem&) = delete;
  TTaskItem& operator=(const TTaskItem&) = delete;

  int Count() const { return static_cast<int>(values_.size()); }
  TValueRecord& Value(int index) { return *values_.at(static_cast<size_t>(index)); }
  const TValueRecord& Value(int index) const { return *values_.at(static_cast<size_t>(index)); }
  // A new record at the end, with bits 0 and 1 of its flags cleared.
  inline TValueRecord& AddValue();
  inline void DeleteValue(int index);
  void Clear() {
    while (!values_.empty()) DeleteValue(Count() - 1);
  }

  TUserTask* Owner;
  int32_t ItemKey;
  int32_t Tag = 0;
  std::string Text;

 private:
  std::vector<std::unique_ptr<TValueRecord>> values_;
};

// A task: its items sorted by item key, its data block, its logger and its values count.
// Shared tasks are guarded by Lock() (a recursive lock, like a critical section).
class TUserTask {
 public:
  explicit TUserTask(TLogger* logger = nullptr) : Logger(logger) {}
  ~TUserTask() { ClearItems(); }
  TUserTask(const TUserTask&) = delete;
  TUserTask& operator=(const TUserTask&) = delete;

  int ItemCount() const { return static_cast<int>(items_.size()); }
  TTaskItem& Item(int index) { return *items_.at(static_cast<size_t>(index)); }
  // Index of the item with the key, -1 when there is none.
  int IndexOfItem(int32_t key) const {
    auto it = LowerBound(key);
    return (it != items_.end() && (*it)->ItemKey == key) ? static_cast<int>(it - items_.begin()) : -1;
  }
  TTaskItem* FindItem(int32_t key) {
    int index = IndexOfItem(key);
    return index < 0 ? nullptr : &Item(index);
  }
  // The item with the key; a new one is inserted in key order when missing.
  TTaskItem& FindOrAddItem(int32_t key) {
    auto it = LowerBound(key);
    if (it != items_.end() && (*it)->ItemKey == key) return **it;
    return **items_.insert(it, std::make_unique<TTaskItem>(this, key));
  }
  void RemoveItem(int index) { items_.erase(items_.begin() + index); }
  void ClearItems() {
    while (!items_.empty()) items_.pop_back();
  }
  std::recursive_mutex& Lock() { return lock_; }

  std::vector<uint8_t> MemoryBlock;  // owned, released with the task
  TLogger* Logger;
  TRUserTaskData Data;
  int32_t ValuesCount = 0;

 private:
  std::vector<std::unique_ptr<TTaskItem>>::const_iterator LowerBound(int32_t key) const {
    return std::lower_bound(items_.begin(), items_.end(), key,
                            [](const std::unique_ptr<TTaskItem>& item, int32_t k) { return item->ItemKey < k; });
  }
  std::vector<std::unique_ptr<TTaskItem>> items_;
  std::recursive_mutex lock_;
};

TValueRecord& TTaskItem::AddValue() {
  values_.push_back(std::make_unique<TValueRecord>());
  if (Owner) ++Owner->ValuesCount;
  return *values_.back();
}

void TTaskItem::DeleteValue(int index) {
  values_.erase(values_.begin() + index);
  if (Owner) --Owner->ValuesCount;
}

// ---------------------------------------------------------------------------------------------
// Loggers. The calling program owns its loggers; the library requires of them a lock held for
// the writing of one line, a time-stamp format, a write-line operation and an optional event.

class TLogger {
 public:
  virtual ~TLogger() = default;
  virtual void WriteLine(const std::string& line) = 0;
  std::recursive_mutex& Lock() { return lock_; }

  std::string TimeStampFormat = "dd.mm.yyyy hh:nn:ss.zzz";
  std::function<void(const std::string& line)> OnMessage;

 private:
  std::recursive_mutex lock_;
};

// Message kinds of the log line.
enum TMessageKind : uint8_t {
  mkPlain = 0,
  mkSyntaxError = 1,
  mkError = 2,
  mkWarning = 3,
  mkFatalError = 4,
  mkInformation = 5,
  mkDebug = 6,
};

// ---------------------------------------------------------------------------------------------
// Version record of the host program (its version note). The two versions default to 1.0.0.0,
// the other fields to empty.

struct TVersionInfo {
  std::string CompanyName;
  std::string LegalTrademarks;
  std::string LegalCopyright;
  std::string ProductName;
  std::string ProductVersion = "1.0.0.0";
  std::string FileDescription;
  std::string FileVersion = "1.0.0.0";
  std::string InternalName;
  std::string OriginalFilename;
  std::string Comments;
};

// ---------------------------------------------------------------------------------------------
// Discrets: steps of time of a kind and a count.

enum TDiscretKind : uint8_t {
  dkYear = 0,
  dkQuarter = 1,
  dkMonth = 2,
  dkDay = 3,
  dkHour = 4,
  dkMinute = 5,
  dkSecond = 6,
  dkWhole = 7,        // no calendar step; alignment moves a date to 1900-01-01 00:00
  dkMillisecond = 8,  // codes above 8 are accepted: each export says what it does with them
};

#pragma pack(push, 1)
struct TDiscret {
  uint8_t Kind = dkDay;  // TDiscretKind
  int32_t Count = 1;     // signed number of units
  uint8_t NoAlign = 0;   // non-zero: CorrectDateForDiscret leaves the date unchanged
};
#pragma pack(pop)
static_assert(sizeof(TDiscret) == 6, "discret is exchanged as 6 raw bytes");
static_assert(offsetof(TDiscret, Count) == 1 && offsetof(TDiscret, NoAlign) == 5);

// ---------------------------------------------------------------------------------------------
// String lists: lines of UTF-8 text, each with an associated integer. The layout is plain C so
// that C and C++ callers share it; the memory of the items and of each text comes from malloc.
// A list the caller declares starts zeroed ({0, 0, NULL}); TStringListClear releases what a
// list holds. A list made by CreateAndReadPortList is released by WriteAndFreePortList.

typedef struct TStringListItem {
  char* Text;       // malloc'd, NUL-terminated
  intptr_t Object;  // the associated integer
} TStringListItem;

typedef struct TStringList {
  int32_t Count;
  int32_t Capacity;
  TStringListItem* Items;  // malloc'd, Capacity entries
} TStringList;

// Empties the list and releases its memory; the list itself stays usable.
static inline void TStringListClear(TStringList* list) {
  if (list == NULL) return;
  for (int32_t i = 0; i < list->Count; ++i) free(list->Items[i].Text);
  free(list->Items);
  list->Count = 0;
  list->Capacity = 0;
  list->Items = NULL;
}

// Appends a copy of `text`; 0 when done, -1 when memory ran out (the list is unchanged).
static inline int TStringListAdd(TStringList* list, const char* text, intptr_t object) {
  if (list->Count == list->Capacity) {
    const int32_t capacity = list->Capacity < 8 ? 8 : list->Capacity * 2;
    TStringListItem* items = (TStringListItem*)realloc(list->Items, (size_t)capacity * sizeof(TStringListItem));
    if (items == NULL) return -1;
    list->Items = items;
    list->Capacity = capacity;
  }
  const size_t size = strlen(text) + 1;
  char* copy = (char*)malloc(size);
  if (copy == NULL) return -1;
  memcpy(copy, text, size);
  list->Items[list->Count].Text = copy;
  list->Items[list->Count].Object = object;
  ++list->Count;
  return 0;
}

// Window exports take Qt types: a C++ caller passes its QWidget* (a window), QLineEdit* (an
// edit box) or QAbstractItemModel* (a dataset). A C caller declares these parameters as void*
// and passes the pointer its Qt code gave it; null is accepted wherever a window may be absent.
class QWidget;
class QLineEdit;
class QAbstractItemModel;

// ---------------------------------------------------------------------------------------------
// Exports

// Exports that return std::string keep C linkage for their plain names; their callers are C++.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {

// Packets
TESTOOLS_API std::string PacketToString(const TPacket& packet);
TESTOOLS_API void StringToPacket(const std::string& text, TPacket& packet);
TESTOOLS_API std::string PacketToOleString(const TPacket& packet);
TESTOOLS_API void OleStringToPacket(const std::string& bytes, TPacket& packet);
TESTOOLS_API bool ReadFromFileToPacket(int fd, TPacket& packet);
TESTOOLS_API void SetCommandInPacket(TPacket& packet, uint16_t command, const std::string& text);
TESTOOLS_API void PackPacket(TPacket& packet);
TESTOOLS_API void UnPackPacket(TPacket& packet);
TESTOOLS_API uint16_t Calc16Crc(const TPacket& packet, uint8_t start, uint8_t count);
TESTOOLS_API uint16_t CalcSum2Crc(const TPacket& packet, uint8_t start, uint8_t count);
TESTOOLS_API void ShiftBytesToRightInPacket(TPacket& packet, uint8_t position, uint8_t count);
TESTOOLS_API uint16_t GetAbonentFromTxPacket(const TPacket& packet);
TESTOOLS_API uint16_t GetAbonentFromRxPacket(const TPacket& packet);

// Routes
TESTOOLS_API uint8_t HalfByteMirr(uint8_t value);
TESTOOLS_API uint16_t MirrRoute(uint16_t route);
TESTOOLS_API uint16_t PadRoute(uint16_t route, bool leftAligned);
TESTOOLS_API uint16_t AddToRoute(uint16_t route, uint8_t digit, bool leftAligned);
TESTOOLS_API uint8_t Extract1stDigitInRoute(int32_t& route);

// String handles (false / empty for a handle that is not live)
TESTOOLS_API int32_t StringToIntegerAddress(const std::string& text);
TESTOOLS_API bool ExtractStringFromIntegerAddress(int32_t handle, int32_t from, int32_t count, std::string& text);
TESTOOLS_API bool InsertStringToIntegerAddress(const std::string& text, int32_t handle, int32_t index);
TESTOOLS_API bool IntegerAddressToString(int32_t handle, std::string& text);

// Byte queues, addresses, numbers, raw bytes
TESTOOLS_API void DataToLIFOString(const void* area, int32_t size, std::string& queue);
TESTOOLS_API void DataFromLIFOString(void* area, int32_t size, std::string& queue);
TESTOOLS_API std::string IP_Ord(const void* area, int32_t offset, int32_t count);
TESTOOLS_API std::string IP_AddressByHost(uint8_t index, const std::string& host);
TESTOOLS_API double ThreeBytesToFloat(const void* area, int32_t offset);
TESTOOLS_API double FourBytesToUnsignedFloat(const void* area, int32_t offset);
TESTOOLS_API std::string SixteenBytesToString(const void* area, int32_t offset, int32_t count);
TESTOOLS_API void Wrap(void* first, void* second, int32_t size);

// Bits (bit 0 is the least significant; a bit number out of range addresses no bit)
TESTOOLS_API void SetBit(uint8_t bit, uint8_t& value);
TESTOOLS_API void ClearBit(uint8_t bit, uint8_t& value);
TESTOOLS_API bool IsBit(uint8_t bit, int32_t value);
TESTOOLS_API void SetBitInt64(uint8_t bit, int64_t& value);
TESTOOLS_API void ClearBitInt64(uint8_t bit, int64_t& value);
TESTOOLS_API bool IsBitInt64(uint8_t bit, int64_t value);

// Tick timers
TESTOOLS_API TTickTimer* CreateTickTimer();
TESTOOLS_API void InitializeTickTimer(TTickTimer* timer);
TESTOOLS_API void DestroyTickTimer(TTickTimer*& timer);
TESTOOLS_API int64_t GetTickTimerElapsedMilliSeconds(TTickTimer* timer);
TESTOOLS_API double GetTickTimerElapsedTime(TTickTimer* timer);
TESTOOLS_API bool ItIsTickTimerTimeout(TTickTimer* timer, uint32_t seconds);

// Task values
TESTOOLS_API void SetAllTaskItemValuesInModify(TTaskItem* item);
TESTOOLS_API void SetAllTaskValuesInModify(TUserTask* task, int32_t itemKey);
TESTOOLS_API void CopyReadyValues(TUserTask* source, TUserTask* destination, bool remove);
TESTOOLS_API void CopyAllValues(TUserTask* source, TUserTask* destination);
TESTOOLS_API TUserTask* CopyTaskOnly(const TUserTask* task);
TESTOOLS_API bool DataOfTasksAreEqual(const TUserTask* first, const TUserTask* second);
TESTOOLS_API void SetTaskvaluesCount(TUserTask* task, int32_t count);
TESTOOLS_API bool GetStatusInfo(const TValueRecord& value, uint8_t bit);
TESTOOLS_API void SetStatusInfo(TValueRecord& value, uint8_t bit, bool on);

// Value counters
TESTOOLS_API void AddTaskValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);
TESTOOLS_API void DeleteTaskValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);
TESTOOLS_API void DeletePQLValuesCount(int32_t scriptId, int32_t queryId);
TESTOOLS_API void DeleteScriptValuesCount(int32_t scriptId);
TESTOOLS_API void DeleteAllValuesCount();
TESTOOLS_API int32_t GetAllReadyValuesCount();
TESTOOLS_API int32_t GetAllTotalValuesCount();
TESTOOLS_API int32_t GetScriptReadyValuesCount(int32_t scriptId);
TESTOOLS_API int32_t GetScriptTotalValuesCount(int32_t scriptId);
TESTOOLS_API int32_t GetPQLReadyValuesCount(int32_t scriptId, int32_t queryId);
TESTOOLS_API int32_t GetPQLTotalValuesCount(int32_t scriptId, int32_t queryId);
TESTOOLS_API int32_t GetTaskReadyValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);
TESTOOLS_API int32_t GetTaskTotalValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);

// Logger
TESTOOLS_API void AddMsgToLogger(uint8_t kind, const std::string& message, const std::string& source,
                                 const std::string& extra, TLogger* mainLogger, TLogger* reserveLogger);
TESTOOLS_API void AddToLogger(TUserTask* task, uint8_t kind, const std::string& message,
                              const std::string& extra, TLogger* reserveLogger);

// Date and interval arithmetic. Dates are date-time values (days since 1899-12-30, the
// fraction the part of the day, local time); an in-out date (double&) is read and replaced.
// Texts are UTF-8. The TSR... exports set the library's date and time format settings they
// use ("." and "dd.mm.yyyy", ":" and "hh:nn:ss") and leave them so; the settings start from the
// locale of LC_TIME / LANG when the library loads (Russian regional settings when the
// environment names no locale).
//
// Errors of bad arguments are raised, as the family's helper library always did:
//   EConvertError  a date or time that does not exist ("Invalid argument to date encode",
//                  "Invalid argument to time encode"; the calendar steps, alignments and
//                  DiscretToDateTime only for years outside 1..9999), a BCD byte with a digit
//                  above 9 or a negative IntToBCD ("'5A' is not a valid integer value"), text
//                  that does not read ("'%s' is not a valid date" / "time" / "date and time")
//   EDivByZero     a unit alignment with N = 0, DiscretsInInterval of a calendar kind with
//                  Count 0 ("Division by zero")
//   EZeroDivide    DiscretsInInterval of another kind with Count 0 ("Floating point division
//                  by zero"); EInvalidOp when start also equals end ("Invalid floating point
//                  operation")
// A C++ caller catches these classes (all derive from std::runtime_error). A caller written in
// C cannot catch them: an error that reaches a C frame ends the process (std::terminate, which
// prints the class and the message on stderr). C callers therefore check first: DateIsCorrect
// and TimeIsCorrect for fields, IsValidDate and IsValidTime for texts, a count above 0.
// Every other date export never raises.
TESTOOLS_API void IncDiscret(double& date, const TDiscret& discret);
TESTOOLS_API void DecDiscret(double& date, const TDiscret& discret);
TESTOOLS_API void IncYear(double& date, int32_t years);            // day clamped, time kept
TESTOOLS_API void IncQuarter(double& date, int32_t quarters);
TESTOOLS_API void IncMonth(double& date, int32_t months);
TESTOOLS_API void IncDay(double& date, int32_t days);
TESTOOLS_API void IncMinute(double& date, int32_t minutes);        // then RoundDateTime
TESTOOLS_API void IncSeconds(double& date, int32_t seconds);
TESTOOLS_API double AddSeconds(int32_t seconds, double date);
TESTOOLS_API uint16_t GetYear(double date);
TESTOOLS_API uint16_t GetMonth(double date);
TESTOOLS_API uint16_t GetDay(double date);
TESTOOLS_API uint16_t ExtractMonth(double date);
TESTOOLS_API uint16_t GetQuarter(double date);
TESTOOLS_API int32_t QuarterForMonth(int32_t month);
TESTOOLS_API double CutTime(double date);
TESTOOLS_API void SetFirstDayOfMonth(double& date);
TESTOOLS_API void SetFirstDayOfYear(double& date);
TESTOOLS_API void SetFirstDayOfFirstMonthOfQuarter(double& date);
TESTOOLS_API void SetFirstDayOfPrevMonth(double& date);
TESTOOLS_API int64_t DateTimeToSeconds(double date);              // nearest second, ties to even
TESTOOLS_API double DateTimeToDoubleSeconds(double date);
// Whole seconds: a value less than 5 ms below a second goes up to it, any other is cut down.
TESTOOLS_API double RoundDateTime(double date);
TESTOOLS_API bool DateIsCorrect(uint16_t year, uint16_t month, uint16_t day);
TESTOOLS_API bool TimeIsCorrect(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms);
// Alignment to a discret's boundary; roundUp gives the first boundary at or after the date.
TESTOOLS_API void CorrectDateForDiscret(double& date, const TDiscret& discret, bool roundUp);
TESTOOLS_API void CorrectDateForYears(double& date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForQuarters(double& date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForMonths(double& date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForDays(double& date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForMinutes(double& date, int32_t n, bool roundUp);  // within the hour
TESTOOLS_API void CorrectDateForSeconds(double& date, int32_t n, bool roundUp);
TESTOOLS_API double DiscretToDateTime(const TDiscret& discret);
// Whole discrets from start to end (negative when end is earlier), counted in whole
// milliseconds for the kinds without calendar; saturates at the 32-bit limits.
TESTOOLS_API int32_t DiscretsInInterval(const TDiscret& discret, double start, double end);
// Six BCD bytes hour, minute, second, day, month, year in the century of the local date,
// from `offset` (0-based) within the `count` bytes that follow it.
TESTOOLS_API double SixBytesToDateTime(const std::string& bytes, int32_t offset, int32_t count);
TESTOOLS_API void EncodeSixBytesDateTime(const std::string& bytes, int32_t offset, uint16_t& day, uint16_t& month,
                                         uint16_t& year, uint16_t& hour, uint16_t& minute, uint16_t& second);
TESTOOLS_API int32_t BCDTOInt(uint8_t value);
TESTOOLS_API int32_t IntToBCD(int32_t value);
// yymmdd or yymmddhhnnss; -1.0 for fewer than six characters.
TESTOOLS_API double StringToDateTime(const std::string& text);
TESTOOLS_API std::string TSRDateToStr(double date);
TESTOOLS_API std::string TSRTimeToStr(double date);
TESTOOLS_API std::string TSRDateTimeToStr(double date);
TESTOOLS_API double TSRStrToDate(const std::string& text);
TESTOOLS_API double TSRStrToTime(const std::string& text);
TESTOOLS_API double TSRStrToDateTime(const std::string& text);
TESTOOLS_API bool IsValidDate(const std::string& text);
TESTOOLS_API bool IsValidTime(const std::string& text);
TESTOOLS_API std::string DateTimeToStrWithMilliSec(double date);
TESTOOLS_API std::string DatePeriodToText(double date);
TESTOOLS_API std::string DateTimeToText(bool asPeriod, double date);
TESTOOLS_API std::string IntToStrWithText(int32_t number, const std::string& one, const std::string& few,
                                          const std::string& many);
// 1 when the date lies in daylight time of the computer's zone, else 0.
TESTOOLS_API int32_t GetSystemZone(double date);
// The date moved from valueZone into zone (0 = standard, 1 = daylight time).
TESTOOLS_API double GetDatetimeByZone(int32_t zone, int32_t valueZone, double date);
TESTOOLS_API bool ItIsTimeout(int32_t seconds, double since);
// Returns after `milliseconds`; a thread with a platform message queue keeps serving it.
TESTOOLS_API void ThreadWaiting(int32_t milliseconds);

// Registry-backed configuration (HKEY_LOCAL_MACHINE\Software\Korvex\TessaroSys). Missing keys
// and values give defaults; a value of another type than the one read raises
// ERegistryException ("Invalid data type for '%s'"), with the same consequence for a C caller
// as the date errors above.
TESTOOLS_API bool ParIdIndexOf(int32_t number, std::string& text);
TESTOOLS_API bool ThereIsICRSupport();                 // true when not configured
TESTOOLS_API void FillBLDList(TStringList* list);      // "name=file", the driver id attached
TESTOOLS_API void CreateAndReadPortList(TStringList*& list);
TESTOOLS_API void WriteAndFreePortList(TStringList*& list);
// 0, or 0x80070057 (invalid argument) for a null list. `reserved` is not used.
TESTOOLS_API int32_t TSRStatusToStringList(int32_t reserved, TStringList* list, bool addReliable, uint64_t status,
                                           const std::string& format);
TESTOOLS_API uint8_t GetBLDMaket();                    // 130, 131, ... 255, 129, ...
// The COM server: its path is the default value of
// HKEY_CLASSES_ROOT\CLSID\{0CE9F202-9CD2-11D3-824E-008048C729A0}\LocalServer32 (`path` stays
// unchanged when that key is missing); "running" is a live process of that program, answered
// as its process id (0: not running). The restart asks it to end (SIGTERM), waits at most ten
// seconds while serving the calling thread's message queue, and starts it again detached in its
// folder; false when it did not end, the caller's queue shut down, it is not registered or it
// does not start.
TESTOOLS_API void GetTessaroComServerFileName(std::string& path);
TESTOOLS_API int32_t IsTessaroComServerRunning();
TESTOOLS_API bool RestartTessaroComServer();
// The database server: the program "ibserver" in the folder "ServerDirectory" of
// HKEY_LOCAL_MACHINE\Software\Borland\InterBase\CurrentVersion, started with "-a" detached in
// its folder; StartIbServer then pauses one second serving the caller's message queue.
TESTOOLS_API bool IsIBServerRunning();
TESTOOLS_API bool StartIbServer();

// The window exports need the program's QApplication on the calling thread; without one the
// message boxes answer 0, the choosers false and the debug view 0, and no window is shown.
//
// Message boxes: modal, owned by `owner` (may be null), answering the button chosen: 1 OK,
// 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. `style` takes the system's flags (buttons
// 0x0-0x5, icons 0x10/0x20/0x30/0x40, default button 0x100/0x200). Escape and the window's
// close button end a box only when it offers Cancel (and then answer 2).
TESTOOLS_API int32_t TSRMessageBox(QWidget* owner, const std::string& caption, const std::string& text,
                                   uint32_t style);
// "Подтверждение": Yes, No and, with withCancel, Cancel.
TESTOOLS_API int32_t TSRConfirmBox(QWidget* owner, const std::string& text, bool withCancel);
TESTOOLS_API int32_t TSRErrorBox(QWidget* owner, const std::string& text);    // "Ошибка", OK
TESTOOLS_API int32_t TSRWarningBox(QWidget* owner, const std::string& text);  // "Предупреждение", OK

// Window layouts in HKEY_CURRENT_USER\<key>, one text value per window named by its
// objectName: "Maximized" or "left,top,width,height". A window is restored only the first time
// its name is restored in the library's lifetime; a position off every current screen is
// brought back onto the primary screen. A value that is not a text raises ERegistryException.
TESTOOLS_API void SaveFormLayout(QWidget* window, const std::string& key);
TESTOOLS_API void RestoreFormLayout(QWidget* window, const std::string& key);
// Choosers, owned by the application's active window. True and the chosen name / folder when
// confirmed; false and the argument unchanged when cancelled. The computer chooser offers the
// hosts the resolver knows and those announced on the local network (when a service browser is
// installed), takes a typed name too, and starts with the last choice selected.
TESTOOLS_API bool SelectComp(const std::string& title, std::string& computer);
TESTOOLS_API bool SelectFolder(const std::string& title, std::string& folder);
// Opens <program folder>/<help file name>/<page>.htm[#anchor] in the desktop's browser (the
// folder named exactly like the help file, or else without its extension: "H.chm" or "H"). False when the page does not exist or no browser could be started; it
// never waits for the browser.
TESTOOLS_API bool ShowHelpPage(const std::string& helpFile, const std::string& page, const std::string& anchor);
// Shows the model in a grid, with its row count as the caption; answers the modal result.
TESTOOLS_API int32_t ShowDebugDataSet(QAbstractItemModel* model);
// An empty edit box gets the default text, selected; with upperCase the text is upper-cased.
TESTOOLS_API void AutoFillDefault(QLineEdit* edit, bool upperCase, const std::string& defaultText);

// Program, file and module utilities.
// True when another holder of `name` exists (another instance, or an earlier call in this
// process: the name stays taken until the process ends).
TESTOOLS_API bool AppInstanceExists(const std::string& name);
// Size in bytes; -1 when the file does not exist; EInOutError when it exists but cannot be
// opened.
TESTOOLS_API int64_t GetFileSize(const std::string& fileName);
TESTOOLS_API bool IsFileAttr(int32_t attributes);
TESTOOLS_API bool IsFolderAttr(int32_t attributes);
// dlclose; the handle becomes null only when the module was unloaded.
TESTOOLS_API void FreeAndNilLibrary(void*& module);

// String utilities: byte strings, 1-based positions. The integer form: optional blanks, an
// optional sign, decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X".
TESTOOLS_API bool StringInString(const std::string& part, const std::string& text);
TESTOOLS_API bool OneOfStringsInString(const TStringList* parts, const std::string& text);
TESTOOLS_API int32_t LeadingPos(const std::string& part, const std::string& text, const TStringList* others);
TESTOOLS_API int32_t BackPos(const std::string& part, const std::string& text);
TESTOOLS_API std::string LastKey(const std::string& registryPath);   // after the last "\"
TESTOOLS_API std::string ExtractOnlyName(const std::string& path);   // no folder, no last extension
TESTOOLS_API std::string SlashedPath(const std::string& path);       // "/" appended unless present or empty
TESTOOLS_API std::string CopyToEnd(const std::string& text, int32_t position);
TESTOOLS_API std::string CopyStr(const std::string& text);
// Raises EConvertError ("'%s' is not a valid integer value") when the block is no integer.
TESTOOLS_API int32_t CharBlockToInt(const std::string& text, int32_t block, int32_t size);
TESTOOLS_API int32_t StringToInteger(const std::string& text, int32_t defaultValue);
TESTOOLS_API bool IsValidInteger(const std::string& text);
TESTOOLS_API bool IsValidNumber(const std::string& text);
TESTOOLS_API std::string LeadingZeros(const std::string& text, int32_t width);
TESTOOLS_API std::string RemoveSpaces(const std::string& text);
TESTOOLS_API std::string TrimEOL(const std::string& text);
TESTOOLS_API std::string BooleanToStr(bool value);                   // "Да" / "Нет"
// CP866 <-> Windows-1251, byte for byte.
TESTOOLS_API std::string DOS2Win(const std::string& text);
TESTOOLS_API std::string Win2DOS(const std::string& text);

// About box and version record
TESTOOLS_API void GetAppVersion(TVersionInfo& info);
// Shows the About box modally over the caller's window. instance: the calling program's module
// (dlopen(nullptr)); the icon shown is the program's Qt resource ":/MAINICON", else its window icon.
TESTOOLS_API void ShowAbout(void* instance, QWidget* window);

}  // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
