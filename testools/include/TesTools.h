#pragma once
/* TesTools: the family-wide helper library. This is its one public header: the records that
   callers exchange with the library and the declarations of every export. It serves C (C11)
   and C++ callers alike.

   Exports carry C linkage and C types only, so a C program compiles against this header and
   calls every export:
   - A record the caller passes by reference in C++ is passed by pointer (TPacket*, double*,
     const TDiscret*, ...). The C++ overloads at the end of the header take references.
   - Input text is a NUL-terminated string (UTF-8 where it is shown, else bytes as they are);
     a null pointer reads as empty text. Byte strings that may hold NUL bytes come as a pointer
     and a length; a negative length means "up to the NUL".
   - Output text goes into the caller's buffer `char* text, int32_t size`: the export writes at
     most size - 1 bytes and a NUL (nothing when size is 0, and text may then be null) and
     answers the full length of its result in bytes, without the NUL. A result of size or more
     means the text was cut: call again with a buffer of result + 1 bytes. Exports that answer
     a Boolean report the full length through `int32_t* length` (may be null) instead.
   - Byte queues are TByteString records and lists are TStringList records: plain C records
     whose memory comes from malloc, released with TByteStringClear / TStringListClear.
   - Tasks (TUserTask, TTaskItem) and loggers (TMessageLogger) are C++ objects: a C caller sees them
     as opaque pointers and passes the ones its C++ side made. Qt objects likewise: a C++ caller
     passes its QWidget* (a window), QLineEdit* (an edit box) or QAbstractItemModel* (a data
     set); a C caller passes the pointer its Qt code gave it, through the opaque struct types
     of the same names (a void* converts to them implicitly). Null is accepted wherever a
     window may be absent.
   C++ callers keep the convenient forms: the overloads under __cplusplus at the end take and
   give std::string and references and call the exports; they are inline and not exports. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>
#else
#include <assert.h>  /* static_assert */
#include <stdbool.h>
#endif

#define TESTOOLS_API __attribute__((visibility("default")))

/* C++ records start zeroed (or with their stated defaults); a C caller initialises them
   itself, e.g. `TPacket packet = {0};`. */
#ifdef __cplusplus
#define TESTOOLS_DEFAULT(value) = value
#else
#define TESTOOLS_DEFAULT(value)
#endif

/* --------------------------------------------------------------------------------------------
   Packets */

typedef struct TPacket {
  int32_t Len TESTOOLS_DEFAULT(0);          /* data bytes in use, 0..256 */
  uint8_t Data[256] TESTOOLS_DEFAULT({});
} TPacket;
static_assert(sizeof(TPacket) == 260, "TPacket is exchanged as 260 raw bytes");
static_assert(offsetof(TPacket, Data) == 4, "TPacket data follow the length");

/* --------------------------------------------------------------------------------------------
   Tick timers */

typedef struct TTickTimer {
  uint32_t WrapCount TESTOOLS_DEFAULT(0);  /* how often the tick count was seen to run over */
  uint32_t LastTick TESTOOLS_DEFAULT(0);   /* tick count at the last reading */
  uint32_t StartTick TESTOOLS_DEFAULT(0);  /* tick count at the start */
} TTickTimer;
static_assert(sizeof(TTickTimer) == 12, "tick timer record is 12 bytes");
static_assert(offsetof(TTickTimer, LastTick) == 4 && offsetof(TTickTimer, StartTick) == 8,
              "tick timer fields in their family order");

/* --------------------------------------------------------------------------------------------
   Task values */

#pragma pack(push, 1)
typedef struct TValueRecord {
  uint8_t Flags TESTOOLS_DEFAULT(0);            /* bit 0, bit 1 = in modify */
  double TimeStamp TESTOOLS_DEFAULT(0);         /* date-time value */
  uint64_t Status TESTOOLS_DEFAULT(0);          /* status bits */
  uint8_t Payload[8] TESTOOLS_DEFAULT({});      /* carried unchanged */
  uint8_t Ready TESTOOLS_DEFAULT(0);            /* non-zero: the value is ready */
  uint8_t Extra[17] TESTOOLS_DEFAULT({});       /* carried unchanged */
} TValueRecord;
#pragma pack(pop)
static_assert(sizeof(TValueRecord) == 43, "value record is exchanged as 43 raw bytes");
static_assert(offsetof(TValueRecord, TimeStamp) == 1 && offsetof(TValueRecord, Status) == 9 &&
              offsetof(TValueRecord, Payload) == 17 && offsetof(TValueRecord, Ready) == 25 &&
              offsetof(TValueRecord, Extra) == 26,
              "value record fields at their family offsets");

#ifdef __cplusplus
constexpr uint8_t kValueFlagInModify = 0x02;
constexpr uint8_t kValueFlagsClearedOnAdd = 0x03;
#else
#define kValueFlagInModify ((uint8_t)0x02)
#define kValueFlagsClearedOnAdd ((uint8_t)0x03)
#endif

/* Message kinds of the log line. */
#ifdef __cplusplus
enum TMessageKind : uint8_t {
#else
enum TMessageKind {
#endif
  mkPlain = 0,
  mkSyntaxError = 1,
  mkError = 2,
  mkWarning = 3,
  mkFatalError = 4,
  mkInformation = 5,
  mkDebug = 6,
};

/* --------------------------------------------------------------------------------------------
   Discrets: steps of time of a kind and a count. */

#ifdef __cplusplus
enum TDiscretKind : uint8_t {
#else
enum TDiscretKind {
#endif
  dkYear = 0,
  dkQuarter = 1,
  dkMonth = 2,
  dkDay = 3,
  dkHour = 4,
  dkMinute = 5,
  dkSecond = 6,
  dkWhole = 7,        /* no calendar step; alignment moves a date to 1900-01-01 00:00 */
  dkMillisecond = 8,  /* codes above 8 are accepted: each export says what it does with them */
};

#pragma pack(push, 1)
typedef struct TDiscret {
  uint8_t Kind TESTOOLS_DEFAULT(dkDay);  /* TDiscretKind */
  int32_t Count TESTOOLS_DEFAULT(1);     /* signed number of units */
  uint8_t NoAlign TESTOOLS_DEFAULT(0);   /* non-zero: CorrectDateForDiscret leaves the date unchanged */
} TDiscret;
#pragma pack(pop)
static_assert(sizeof(TDiscret) == 6, "discret is exchanged as 6 raw bytes");
static_assert(offsetof(TDiscret, Count) == 1 && offsetof(TDiscret, NoAlign) == 5,
              "discret fields in their family order");

/* --------------------------------------------------------------------------------------------
   String lists: lines of UTF-8 text, each with an associated integer. The memory of the items
   and of each text comes from malloc. A list the caller declares starts zeroed ({0, 0, NULL});
   TStringListClear releases what a list holds. A list made by CreateAndReadPortList is
   released by WriteAndFreePortList. */

typedef struct TStringListItem {
  char* Text;       /* malloc'd, NUL-terminated */
  intptr_t Object;  /* the associated integer */
} TStringListItem;

typedef struct TStringList {
  int32_t Count;
  int32_t Capacity;
  TStringListItem* Items;  /* malloc'd, Capacity entries */
} TStringList;

/* Empties the list and releases its memory; the list itself stays usable. */
static inline void TStringListClear(TStringList* list) {
  if (list == NULL) return;
  for (int32_t i = 0; i < list->Count; ++i) free(list->Items[i].Text);
  free(list->Items);
  list->Count = 0;
  list->Capacity = 0;
  list->Items = NULL;
}

/* Appends a copy of `text`; 0 when done, -1 when memory ran out (the list is unchanged). */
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

/* --------------------------------------------------------------------------------------------
   Byte strings: the byte queue of DataToLIFOString / DataFromLIFOString. Length bytes at Data
   (any values, NUL included); Data comes from malloc and is grown by the library. A queue the
   caller declares starts zeroed ({0, 0, NULL}); TByteStringClear releases its memory. */

typedef struct TByteString {
  int32_t Length;
  int32_t Capacity;
  char* Data;  /* malloc'd, Capacity bytes */
} TByteString;

static inline void TByteStringClear(TByteString* bytes) {
  if (bytes == NULL) return;
  free(bytes->Data);
  bytes->Length = 0;
  bytes->Capacity = 0;
  bytes->Data = NULL;
}

/* --------------------------------------------------------------------------------------------
   Version record of the host program (its version note), as GetAppVersion fills it: each field
   a NUL-terminated UTF-8 text of at most kVersionFieldSize - 1 bytes (a longer text is cut).
   The two versions default to 1.0.0.0, the other fields to empty. C++ callers use TVersionInfo
   (below), whose fields are std::string. */

enum { kVersionFieldSize = 256 };

typedef struct TVersionRecord {
  char CompanyName[kVersionFieldSize];
  char LegalTrademarks[kVersionFieldSize];
  char LegalCopyright[kVersionFieldSize];
  char ProductName[kVersionFieldSize];
  char ProductVersion[kVersionFieldSize];
  char FileDescription[kVersionFieldSize];
  char FileVersion[kVersionFieldSize];
  char InternalName[kVersionFieldSize];
  char OriginalFilename[kVersionFieldSize];
  char Comments[kVersionFieldSize];
} TVersionRecord;

#ifdef __cplusplus
/* ---------------------------------------------------------------------------------------------
   C++ only: the failures the library raises, the task model and the logger. */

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

// Tasks hold std::string, vectors and locks and are built by the caller, so they are C++
// classes defined here in the header; the library takes them by pointer.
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

class TMessageLogger;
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
  explicit TUserTask(TMessageLogger* logger = nullptr) : Logger(logger) {}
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
  TMessageLogger* Logger;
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

class TMessageLogger {
 public:
  virtual ~TMessageLogger() = default;
  virtual void WriteLine(const std::string& line) = 0;
  std::recursive_mutex& Lock() { return lock_; }

  std::string TimeStampFormat = "dd.mm.yyyy hh:nn:ss.zzz";
  std::function<void(const std::string& line)> OnMessage;

 private:
  std::recursive_mutex lock_;
};

// Version record of the host program for C++ callers; GetAppVersion(TVersionInfo&) below fills
// it through the export.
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

class QWidget;
class QLineEdit;
class QAbstractItemModel;

#else /* C: the C++ objects are opaque */

typedef struct TUserTask TUserTask;
typedef struct TTaskItem TTaskItem;
typedef struct TMessageLogger TMessageLogger;
typedef struct QWidget QWidget;
typedef struct QLineEdit QLineEdit;
typedef struct QAbstractItemModel QAbstractItemModel;

#endif /* __cplusplus */

/* ============================================================================================
   Exports */

#ifdef __cplusplus
extern "C" {
#endif

/* Packets */
TESTOOLS_API int32_t PacketToString(const TPacket* packet, char* text, int32_t size);
TESTOOLS_API void StringToPacket(const char* text, TPacket* packet);
/* The 260 bytes of the record, Len included: answers 260 (bytes may be NUL). */
TESTOOLS_API int32_t PacketToOleString(const TPacket* packet, char* bytes, int32_t size);
TESTOOLS_API void OleStringToPacket(const char* bytes, int32_t length, TPacket* packet);
TESTOOLS_API bool ReadFromFileToPacket(int fd, TPacket* packet);
TESTOOLS_API void SetCommandInPacket(TPacket* packet, uint16_t command, const char* text, int32_t length);
TESTOOLS_API void PackPacket(TPacket* packet);
TESTOOLS_API void UnPackPacket(TPacket* packet);
TESTOOLS_API uint16_t Calc16Crc(const TPacket* packet, uint8_t start, uint8_t count);
TESTOOLS_API uint16_t CalcSum2Crc(const TPacket* packet, uint8_t start, uint8_t count);
TESTOOLS_API void ShiftBytesToRightInPacket(TPacket* packet, uint8_t position, uint8_t count);
TESTOOLS_API uint16_t GetAbonentFromTxPacket(const TPacket* packet);
TESTOOLS_API uint16_t GetAbonentFromRxPacket(const TPacket* packet);

/* Routes */
TESTOOLS_API uint8_t HalfByteMirr(uint8_t value);
TESTOOLS_API uint16_t MirrRoute(uint16_t route);
TESTOOLS_API uint16_t PadRoute(uint16_t route, bool leftAligned);
TESTOOLS_API uint16_t AddToRoute(uint16_t route, uint8_t digit, bool leftAligned);
TESTOOLS_API uint8_t Extract1stDigitInRoute(int32_t* route);

/* String handles (false / empty for a handle that is not live). Texts are byte strings.
   IntegerAddressToString releases the handle whether or not the text fitted; with a null text
   it only answers the length (through `length`) and keeps the handle. */
TESTOOLS_API int32_t StringToIntegerAddress(const char* text, int32_t length);
TESTOOLS_API bool ExtractStringFromIntegerAddress(int32_t handle, int32_t from, int32_t count, char* text,
                                                  int32_t size, int32_t* length);
TESTOOLS_API bool InsertStringToIntegerAddress(const char* text, int32_t length, int32_t handle, int32_t index);
TESTOOLS_API bool IntegerAddressToString(int32_t handle, char* text, int32_t size, int32_t* length);

/* Byte queues, addresses, numbers, raw bytes. The queue exports answer false, changing nothing,
   for a null queue or when memory runs out. */
TESTOOLS_API bool DataToLIFOString(const void* area, int32_t size, TByteString* queue);
TESTOOLS_API bool DataFromLIFOString(void* area, int32_t size, TByteString* queue);
TESTOOLS_API int32_t IP_Ord(const void* area, int32_t offset, int32_t count, char* text, int32_t size);
TESTOOLS_API int32_t IP_AddressByHost(uint8_t index, const char* host, char* text, int32_t size);
TESTOOLS_API double ThreeBytesToFloat(const void* area, int32_t offset);
TESTOOLS_API double FourBytesToUnsignedFloat(const void* area, int32_t offset);
TESTOOLS_API int32_t SixteenBytesToString(const void* area, int32_t offset, int32_t count, char* bytes,
                                          int32_t size);
TESTOOLS_API void Wrap(void* first, void* second, int32_t size);

/* Bits (bit 0 is the least significant; a bit number out of range addresses no bit) */
TESTOOLS_API void SetBit(uint8_t bit, uint8_t* value);
TESTOOLS_API void ClearBit(uint8_t bit, uint8_t* value);
TESTOOLS_API bool IsBit(uint8_t bit, int32_t value);
TESTOOLS_API void SetBitInt64(uint8_t bit, int64_t* value);
TESTOOLS_API void ClearBitInt64(uint8_t bit, int64_t* value);
TESTOOLS_API bool IsBitInt64(uint8_t bit, int64_t value);

/* Tick timers */
TESTOOLS_API TTickTimer* CreateTickTimer(void);
TESTOOLS_API void InitializeTickTimer(TTickTimer* timer);
TESTOOLS_API void DestroyTickTimer(TTickTimer** timer);
TESTOOLS_API int64_t GetTickTimerElapsedMilliSeconds(TTickTimer* timer);
TESTOOLS_API double GetTickTimerElapsedTime(TTickTimer* timer);
TESTOOLS_API bool ItIsTickTimerTimeout(TTickTimer* timer, uint32_t seconds);

/* Task values */
TESTOOLS_API void SetAllTaskItemValuesInModify(TTaskItem* item);
TESTOOLS_API void SetAllTaskValuesInModify(TUserTask* task, int32_t itemKey);
TESTOOLS_API void CopyReadyValues(TUserTask* source, TUserTask* destination, bool remove);
TESTOOLS_API void CopyAllValues(TUserTask* source, TUserTask* destination);
TESTOOLS_API TUserTask* CopyTaskOnly(const TUserTask* task);
TESTOOLS_API bool DataOfTasksAreEqual(const TUserTask* first, const TUserTask* second);
TESTOOLS_API void SetTaskvaluesCount(TUserTask* task, int32_t count);
TESTOOLS_API bool GetStatusInfo(const TValueRecord* value, uint8_t bit);
TESTOOLS_API void SetStatusInfo(TValueRecord* value, uint8_t bit, bool on);

/* Value counters */
TESTOOLS_API void AddTaskValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);
TESTOOLS_API void DeleteTaskValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);
TESTOOLS_API void DeletePQLValuesCount(int32_t scriptId, int32_t queryId);
TESTOOLS_API void DeleteScriptValuesCount(int32_t scriptId);
TESTOOLS_API void DeleteAllValuesCount(void);
TESTOOLS_API int32_t GetAllReadyValuesCount(void);
TESTOOLS_API int32_t GetAllTotalValuesCount(void);
TESTOOLS_API int32_t GetScriptReadyValuesCount(int32_t scriptId);
TESTOOLS_API int32_t GetScriptTotalValuesCount(int32_t scriptId);
TESTOOLS_API int32_t GetPQLReadyValuesCount(int32_t scriptId, int32_t queryId);
TESTOOLS_API int32_t GetPQLTotalValuesCount(int32_t scriptId, int32_t queryId);
TESTOOLS_API int32_t GetTaskReadyValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);
TESTOOLS_API int32_t GetTaskTotalValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task);

/* Logger */
TESTOOLS_API void AddMsgToLogger(uint8_t kind, const char* message, const char* source, const char* extra,
                                 TMessageLogger* mainLogger, TMessageLogger* reserveLogger);
TESTOOLS_API void AddToLogger(TUserTask* task, uint8_t kind, const char* message, const char* extra,
                              TMessageLogger* reserveLogger);

/* Date and interval arithmetic. Dates are date-time values (days since 1899-12-30, the
   fraction the part of the day, local time); an in-out date (double*) is read and replaced.
   Texts are UTF-8. The TSR... exports set the library's date and time format settings they
   use ("." and "dd.mm.yyyy", ":" and "hh:nn:ss") and leave them so; the settings start from the
   locale of LC_TIME / LANG when the library loads (Russian regional settings when the
   environment names no locale).

   Errors of bad arguments are raised, as the family's helper library always did:
     EConvertError  a date or time that does not exist ("Invalid argument to date encode",
                    "Invalid argument to time encode"; the calendar steps, alignments and
                    DiscretToDateTime only for years outside 1..9999), a BCD byte with a digit
                    above 9 or a negative IntToBCD ("'5A' is not a valid integer value"), text
                    that does not read ("'%s' is not a valid date" / "time" / "date and time")
     EDivByZero     a unit alignment with N = 0, DiscretsInInterval of a calendar kind with
                    Count 0 ("Division by zero")
     EZeroDivide    DiscretsInInterval of another kind with Count 0 ("Floating point division
                    by zero"); EInvalidOp when start also equals end ("Invalid floating point
                    operation")
   A C++ caller catches these classes (all derive from std::runtime_error). A caller written in
   C cannot catch them: an error that reaches a C frame ends the process (std::terminate, which
   prints the class and the message on stderr). C callers therefore check first: DateIsCorrect
   and TimeIsCorrect for fields, IsValidDate and IsValidTime for texts, a count above 0.
   Every other date export never raises. */
TESTOOLS_API void IncDiscret(double* date, const TDiscret* discret);
TESTOOLS_API void DecDiscret(double* date, const TDiscret* discret);
TESTOOLS_API void IncYear(double* date, int32_t years);            /* day clamped, time kept */
TESTOOLS_API void IncQuarter(double* date, int32_t quarters);
TESTOOLS_API void IncMonth(double* date, int32_t months);
TESTOOLS_API void IncDay(double* date, int32_t days);
TESTOOLS_API void IncMinute(double* date, int32_t minutes);        /* then RoundDateTime */
TESTOOLS_API void IncSeconds(double* date, int32_t seconds);
TESTOOLS_API double AddSeconds(int32_t seconds, double date);
TESTOOLS_API uint16_t GetYear(double date);
TESTOOLS_API uint16_t GetMonth(double date);
TESTOOLS_API uint16_t GetDay(double date);
TESTOOLS_API uint16_t ExtractMonth(double date);
TESTOOLS_API uint16_t GetQuarter(double date);
TESTOOLS_API int32_t QuarterForMonth(int32_t month);
TESTOOLS_API double CutTime(double date);
TESTOOLS_API void SetFirstDayOfMonth(double* date);
TESTOOLS_API void SetFirstDayOfYear(double* date);
TESTOOLS_API void SetFirstDayOfFirstMonthOfQuarter(double* date);
TESTOOLS_API void SetFirstDayOfPrevMonth(double* date);
TESTOOLS_API int64_t DateTimeToSeconds(double date);              /* nearest second, ties to even */
TESTOOLS_API double DateTimeToDoubleSeconds(double date);
/* Whole seconds: a value less than 5 ms below a second goes up to it, any other is cut down. */
TESTOOLS_API double RoundDateTime(double date);
TESTOOLS_API bool DateIsCorrect(uint16_t year, uint16_t month, uint16_t day);
TESTOOLS_API bool TimeIsCorrect(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms);
/* Alignment to a discret's boundary; roundUp gives the first boundary at or after the date. */
TESTOOLS_API void CorrectDateForDiscret(double* date, const TDiscret* discret, bool roundUp);
TESTOOLS_API void CorrectDateForYears(double* date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForQuarters(double* date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForMonths(double* date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForDays(double* date, int32_t n, bool roundUp);
TESTOOLS_API void CorrectDateForMinutes(double* date, int32_t n, bool roundUp);  /* within the hour */
TESTOOLS_API void CorrectDateForSeconds(double* date, int32_t n, bool roundUp);
TESTOOLS_API double DiscretToDateTime(const TDiscret* discret);
/* Whole discrets from start to end (negative when end is earlier), counted in whole
   milliseconds for the kinds without calendar; saturates at the 32-bit limits. */
TESTOOLS_API int32_t DiscretsInInterval(const TDiscret* discret, double start, double end);
/* Six BCD bytes hour, minute, second, day, month, year in the century of the local date,
   from `offset` (0-based) within the `count` bytes that follow it. */
TESTOOLS_API double SixBytesToDateTime(const char* bytes, int32_t length, int32_t offset, int32_t count);
TESTOOLS_API void EncodeSixBytesDateTime(const char* bytes, int32_t length, int32_t offset, uint16_t* day,
                                         uint16_t* month, uint16_t* year, uint16_t* hour, uint16_t* minute,
                                         uint16_t* second);
TESTOOLS_API int32_t BCDTOInt(uint8_t value);
TESTOOLS_API int32_t IntToBCD(int32_t value);
/* yymmdd or yymmddhhnnss; -1.0 for fewer than six characters. */
TESTOOLS_API double StringToDateTime(const char* text);
TESTOOLS_API int32_t TSRDateToStr(double date, char* text, int32_t size);
TESTOOLS_API int32_t TSRTimeToStr(double date, char* text, int32_t size);
TESTOOLS_API int32_t TSRDateTimeToStr(double date, char* text, int32_t size);
TESTOOLS_API double TSRStrToDate(const char* text);
TESTOOLS_API double TSRStrToTime(const char* text);
TESTOOLS_API double TSRStrToDateTime(const char* text);
TESTOOLS_API bool IsValidDate(const char* text);
TESTOOLS_API bool IsValidTime(const char* text);
TESTOOLS_API int32_t DateTimeToStrWithMilliSec(double date, char* text, int32_t size);
TESTOOLS_API int32_t DatePeriodToText(double date, char* text, int32_t size);
TESTOOLS_API int32_t DateTimeToText(bool asPeriod, double date, char* text, int32_t size);
TESTOOLS_API int32_t IntToStrWithText(int32_t number, const char* one, const char* few, const char* many,
                                      char* text, int32_t size);
/* 1 when the date lies in daylight time of the computer's zone, else 0. */
TESTOOLS_API int32_t GetSystemZone(double date);
/* The date moved from valueZone into zone (0 = standard, 1 = daylight time). */
TESTOOLS_API double GetDatetimeByZone(int32_t zone, int32_t valueZone, double date);
TESTOOLS_API bool ItIsTimeout(int32_t seconds, double since);
/* Returns after `milliseconds`; a thread with a platform message queue keeps serving it. */
TESTOOLS_API void ThreadWaiting(int32_t milliseconds);

/* Registry-backed configuration (HKEY_LOCAL_MACHINE\Software\Korvex\TessaroSys). Missing keys
   and values give defaults; a value of another type than the one read raises
   ERegistryException ("Invalid data type for '%s'"), with the same consequence for a C caller
   as the date errors above. */
/* False, the buffer unchanged, when the parameter is not configured. */
TESTOOLS_API bool ParIdIndexOf(int32_t number, char* text, int32_t size, int32_t* length);
TESTOOLS_API bool ThereIsICRSupport(void);                 /* true when not configured */
TESTOOLS_API void FillBLDList(TStringList* list);          /* "name=file", the driver id attached */
TESTOOLS_API void CreateAndReadPortList(TStringList** list);
TESTOOLS_API void WriteAndFreePortList(TStringList** list);
/* 0, or 0x80070057 (invalid argument) for a null list. `reserved` is not used. */
TESTOOLS_API int32_t TSRStatusToStringList(int32_t reserved, TStringList* list, bool addReliable, uint64_t status,
                                           const char* format);
TESTOOLS_API uint8_t GetBLDMaket(void);                    /* 130, 131, ... 255, 129, ... */
/* The COM server: its path is the default value of
   HKEY_CLASSES_ROOT\CLSID\{0CE9F202-9CD2-11D3-824E-008048C729A0}\LocalServer32; -1 and the
   buffer unchanged when that key is missing. "Running" is a live process of that program,
   answered as its process id (0: not running). The restart asks it to end (SIGTERM), waits at
   most ten seconds while serving the calling thread's message queue, and starts it again
   detached in its folder; false when it did not end, the caller's queue shut down, it is not
   registered or it does not start. */
TESTOOLS_API int32_t GetTessaroComServerFileName(char* path, int32_t size);
TESTOOLS_API int32_t IsTessaroComServerRunning(void);
TESTOOLS_API bool RestartTessaroComServer(void);
/* The database server: the program "ibserver" in the folder "ServerDirectory" of
   HKEY_LOCAL_MACHINE\Software\Borland\InterBase\CurrentVersion, started with "-a" detached in
   its folder; StartIbServer then pauses one second serving the caller's message queue. */
TESTOOLS_API bool IsIBServerRunning(void);
TESTOOLS_API bool StartIbServer(void);

/* The window exports need the program's QApplication on the calling thread; without one the
   message boxes answer 0, the choosers false and the debug view 0, ShowAbout returns at once,
   and no window is shown.

   Message boxes: modal, owned by `owner` (may be null), answering the button chosen: 1 OK,
   2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. `style` takes the system's flags (buttons
   0x0-0x5, icons 0x10/0x20/0x30/0x40, default button 0x100/0x200). Escape and the window's
   close button end a box only when it offers Cancel (and then answer 2). */
TESTOOLS_API int32_t TSRMessageBox(QWidget* owner, const char* caption, const char* text, uint32_t style);
/* "Подтверждение": Yes, No and, with withCancel, Cancel. */
TESTOOLS_API int32_t TSRConfirmBox(QWidget* owner, const char* text, bool withCancel);
TESTOOLS_API int32_t TSRErrorBox(QWidget* owner, const char* text);    /* "Ошибка", OK */
TESTOOLS_API int32_t TSRWarningBox(QWidget* owner, const char* text);  /* "Предупреждение", OK */

/* Window layouts in HKEY_CURRENT_USER\<key>, one text value per window named by its
   objectName: "Maximized" or "left,top,width,height". A window is restored only the first time
   its name is restored in the library's lifetime; a position off every current screen is
   brought back onto the primary screen. A value that is not a text raises ERegistryException. */
TESTOOLS_API void SaveFormLayout(QWidget* window, const char* key);
TESTOOLS_API void RestoreFormLayout(QWidget* window, const char* key);
/* Choosers, owned by the application's active window. The buffer holds the starting name /
   folder on entry. True and the chosen name / folder when confirmed; false and the buffer
   unchanged when cancelled, and also when the choice does not fit the buffer (`length` then
   tells its length). The computer chooser offers the hosts the resolver knows and those
   announced on the local network (when a service browser is installed), takes a typed name
   too, and starts with the last choice selected. */
TESTOOLS_API bool SelectComp(const char* title, char* computer, int32_t size, int32_t* length);
TESTOOLS_API bool SelectFolder(const char* title, char* folder, int32_t size, int32_t* length);
/* Opens <program folder>/<help file name>/<page>.htm[#anchor] in the desktop's browser (the
   folder named exactly like the help file, or else without its extension: "H.chm" or "H").
   False when the page does not exist or no browser could be started; it never waits for the
   browser. */
TESTOOLS_API bool ShowHelpPage(const char* helpFile, const char* page, const char* anchor);
/* Shows the model in a grid, with its row count as the caption; answers the modal result. */
TESTOOLS_API int32_t ShowDebugDataSet(QAbstractItemModel* model);
/* An empty edit box gets the default text, selected; with upperCase the text is upper-cased. */
TESTOOLS_API void AutoFillDefault(QLineEdit* edit, bool upperCase, const char* defaultText);

/* Program, file and module utilities.
   True when another holder of `name` exists (another instance, or an earlier call in this
   process: the name stays taken until the process ends). */
TESTOOLS_API bool AppInstanceExists(const char* name);
/* Size in bytes; -1 when the file does not exist; EInOutError when it exists but cannot be
   opened. */
TESTOOLS_API int64_t GetFileSize(const char* fileName);
TESTOOLS_API bool IsFileAttr(int32_t attributes);
TESTOOLS_API bool IsFolderAttr(int32_t attributes);
/* dlclose; the handle becomes null only when the module was unloaded. */
TESTOOLS_API void FreeAndNilLibrary(void** module);

/* String utilities: byte strings, 1-based positions. The integer form: optional blanks, an
   optional sign, decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". */
TESTOOLS_API bool StringInString(const char* part, const char* text);
TESTOOLS_API bool OneOfStringsInString(const TStringList* parts, const char* text);
TESTOOLS_API int32_t LeadingPos(const char* part, const char* text, const TStringList* others);
TESTOOLS_API int32_t BackPos(const char* part, const char* text);
TESTOOLS_API int32_t LastKey(const char* registryPath, char* text, int32_t size);  /* after the last "\" */
TESTOOLS_API int32_t ExtractOnlyName(const char* path, char* text, int32_t size);  /* no folder, no last extension */
TESTOOLS_API int32_t SlashedPath(const char* path, char* text, int32_t size);      /* "/" appended unless present or empty */
TESTOOLS_API int32_t CopyToEnd(const char* text, int32_t position, char* rest, int32_t size);
TESTOOLS_API int32_t CopyStr(const char* text, char* copy, int32_t size);
/* Raises EConvertError ("'%s' is not a valid integer value") when the block is no integer. */
TESTOOLS_API int32_t CharBlockToInt(const char* text, int32_t block, int32_t size);
TESTOOLS_API int32_t StringToInteger(const char* text, int32_t defaultValue);
TESTOOLS_API bool IsValidInteger(const char* text);
TESTOOLS_API bool IsValidNumber(const char* text);
TESTOOLS_API int32_t LeadingZeros(const char* text, int32_t width, char* padded, int32_t size);
TESTOOLS_API int32_t RemoveSpaces(const char* text, char* result, int32_t size);
TESTOOLS_API int32_t TrimEOL(const char* text, char* result, int32_t size);
TESTOOLS_API int32_t BooleanToStr(bool value, char* text, int32_t size);           /* "Да" / "Нет" */
/* CP866 <-> Windows-1251, byte for byte (length bytes in, as many out). */
TESTOOLS_API int32_t DOS2Win(const char* text, int32_t length, char* converted, int32_t size);
TESTOOLS_API int32_t Win2DOS(const char* text, int32_t length, char* converted, int32_t size);

/* About box and version record */
TESTOOLS_API void GetAppVersion(TVersionRecord* info);
/* Shows the About box modally over the caller's window. instance: the calling program's module
   (dlopen(NULL, ...)); the icon shown is the program's Qt resource ":/MAINICON", else its
   window icon. Without the program's QApplication on the calling thread it shows nothing. */
TESTOOLS_API void ShowAbout(void* instance, QWidget* window);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#ifdef __cplusplus
/* ============================================================================================
   C++ forms: the signatures our C++ programs use, with std::string and references, calling the
   exports above. They are inline, so the export table holds only the C names. */

namespace testools_api {

// The text of an export that fills `char* text, int32_t size` and answers the full length: a
// short text in one call, a longer one in a second call with a buffer of the size it asked for.
template <typename Fill>
std::string TextOf(Fill fill) {
  char small[256];
  const int32_t length = fill(small, static_cast<int32_t>(sizeof small));
  if (length <= 0) return std::string();
  if (length < static_cast<int32_t>(sizeof small)) return std::string(small, static_cast<size_t>(length));
  std::string text(static_cast<size_t>(length), '\0');
  const int32_t again = fill(text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp(again, 0, length)));
  return text;
}

inline int32_t LengthOf(const std::string& text) { return static_cast<int32_t>(text.size()); }

// A byte queue lent to the exports and written back to the caller's string.
class QueueBridge {
 public:
  explicit QueueBridge(std::string& queue) : queue_(queue) {
    bytes_.Length = bytes_.Capacity = LengthOf(queue);
    bytes_.Data = static_cast<char*>(malloc(queue.size() + 1));
    if (bytes_.Data == nullptr) throw std::bad_alloc();
    memcpy(bytes_.Data, queue.data(), queue.size());
  }
  ~QueueBridge() { TByteStringClear(&bytes_); }
  QueueBridge(const QueueBridge&) = delete;
  QueueBridge& operator=(const QueueBridge&) = delete;
  TByteString* Bytes() { return &bytes_; }
  void WriteBack() { queue_.assign(bytes_.Data, static_cast<size_t>(bytes_.Length)); }

 private:
  std::string& queue_;
  TByteString bytes_{};
};

// Longest chosen folder or computer name the C++ chooser forms accept (PATH_MAX).
constexpr int32_t kChoiceBufferSize = 4096;

}  // namespace testools_api

// Packets
inline std::string PacketToString(const TPacket& packet) {
  return testools_api::TextOf([&](char* t, int32_t s) { return PacketToString(&packet, t, s); });
}
inline void StringToPacket(const std::string& text, TPacket& packet) { StringToPacket(text.c_str(), &packet); }
inline std::string PacketToOleString(const TPacket& packet) {
  return testools_api::TextOf([&](char* t, int32_t s) { return PacketToOleString(&packet, t, s); });
}
inline void OleStringToPacket(const std::string& bytes, TPacket& packet) {
  OleStringToPacket(bytes.data(), testools_api::LengthOf(bytes), &packet);
}
inline bool ReadFromFileToPacket(int fd, TPacket& packet) { return ReadFromFileToPacket(fd, &packet); }
inline void SetCommandInPacket(TPacket& packet, uint16_t command, const std::string& text) {
  SetCommandInPacket(&packet, command, text.data(), testools_api::LengthOf(text));
}
inline void PackPacket(TPacket& packet) { PackPacket(&packet); }
inline void UnPackPacket(TPacket& packet) { UnPackPacket(&packet); }
inline uint16_t Calc16Crc(const TPacket& packet, uint8_t start, uint8_t count) { return Calc16Crc(&packet, start, count); }
inline uint16_t CalcSum2Crc(const TPacket& packet, uint8_t start, uint8_t count) {
  return CalcSum2Crc(&packet, start, count);
}
inline void ShiftBytesToRightInPacket(TPacket& packet, uint8_t position, uint8_t count) {
  ShiftBytesToRightInPacket(&packet, position, count);
}
inline uint16_t GetAbonentFromTxPacket(const TPacket& packet) { return GetAbonentFromTxPacket(&packet); }
inline uint16_t GetAbonentFromRxPacket(const TPacket& packet) { return GetAbonentFromRxPacket(&packet); }

// Routes
inline uint8_t Extract1stDigitInRoute(int32_t& route) { return Extract1stDigitInRoute(&route); }

// String handles
inline int32_t StringToIntegerAddress(const std::string& text) {
  return StringToIntegerAddress(text.data(), testools_api::LengthOf(text));
}
inline bool ExtractStringFromIntegerAddress(int32_t handle, int32_t from, int32_t count, std::string& text) {
  // The handle's length bounds what can be taken; a handle that is not live takes nothing.
  int32_t available = 0;
  IntegerAddressToString(handle, nullptr, 0, &available);
  std::string taken(static_cast<size_t>(std::clamp(count, 0, available)), '\0');
  int32_t length = 0;
  const bool exact = ExtractStringFromIntegerAddress(handle, from, count, taken.data(),
                                                     testools_api::LengthOf(taken) + 1, &length);
  taken.resize(static_cast<size_t>(std::clamp(length, 0, testools_api::LengthOf(taken))));
  text = std::move(taken);
  return exact;
}
inline bool InsertStringToIntegerAddress(const std::string& text, int32_t handle, int32_t index) {
  return InsertStringToIntegerAddress(text.data(), testools_api::LengthOf(text), handle, index);
}
inline bool IntegerAddressToString(int32_t handle, std::string& text) {
  int32_t length = 0;
  IntegerAddressToString(handle, nullptr, 0, &length);
  std::string whole(static_cast<size_t>(std::max(length, 0)), '\0');
  const bool live = IntegerAddressToString(handle, whole.data(), testools_api::LengthOf(whole) + 1, &length);
  whole.resize(static_cast<size_t>(std::clamp(length, 0, testools_api::LengthOf(whole))));
  text = std::move(whole);
  return live;
}

// Byte queues, addresses, raw bytes
inline void DataToLIFOString(const void* area, int32_t size, std::string& queue) {
  testools_api::QueueBridge bridge(queue);
  if (DataToLIFOString(area, size, bridge.Bytes())) bridge.WriteBack();
}
inline void DataFromLIFOString(void* area, int32_t size, std::string& queue) {
  testools_api::QueueBridge bridge(queue);
  if (DataFromLIFOString(area, size, bridge.Bytes())) bridge.WriteBack();
}
inline std::string IP_Ord(const void* area, int32_t offset, int32_t count) {
  return testools_api::TextOf([&](char* t, int32_t s) { return IP_Ord(area, offset, count, t, s); });
}
inline std::string IP_AddressByHost(uint8_t index, const std::string& host) {
  return testools_api::TextOf([&](char* t, int32_t s) { return IP_AddressByHost(index, host.c_str(), t, s); });
}
inline std::string SixteenBytesToString(const void* area, int32_t offset, int32_t count) {
  return testools_api::TextOf([&](char* t, int32_t s) { return SixteenBytesToString(area, offset, count, t, s); });
}

// Bits
inline void SetBit(uint8_t bit, uint8_t& value) { SetBit(bit, &value); }
inline void ClearBit(uint8_t bit, uint8_t& value) { ClearBit(bit, &value); }
inline void SetBitInt64(uint8_t bit, int64_t& value) { SetBitInt64(bit, &value); }
inline void ClearBitInt64(uint8_t bit, int64_t& value) { ClearBitInt64(bit, &value); }

// Tick timers, task values
inline void DestroyTickTimer(TTickTimer*& timer) { DestroyTickTimer(&timer); }
inline bool GetStatusInfo(const TValueRecord& value, uint8_t bit) { return GetStatusInfo(&value, bit); }
inline void SetStatusInfo(TValueRecord& value, uint8_t bit, bool on) { SetStatusInfo(&value, bit, on); }

// Logger
inline void AddMsgToLogger(uint8_t kind, const std::string& message, const std::string& source,
                           const std::string& extra, TMessageLogger* mainLogger, TMessageLogger* reserveLogger) {
  AddMsgToLogger(kind, message.c_str(), source.c_str(), extra.c_str(), mainLogger, reserveLogger);
}
inline void AddToLogger(TUserTask* task, uint8_t kind, const std::string& message, const std::string& extra,
                        TMessageLogger* reserveLogger) {
  AddToLogger(task, kind, message.c_str(), extra.c_str(), reserveLogger);
}

// Dates
inline void IncDiscret(double& date, const TDiscret& discret) { IncDiscret(&date, &discret); }
inline void DecDiscret(double& date, const TDiscret& discret) { DecDiscret(&date, &discret); }
inline void IncYear(double& date, int32_t years) { IncYear(&date, years); }
inline void IncQuarter(double& date, int32_t quarters) { IncQuarter(&date, quarters); }
inline void IncMonth(double& date, int32_t months) { IncMonth(&date, months); }
inline void IncDay(double& date, int32_t days) { IncDay(&date, days); }
inline void IncMinute(double& date, int32_t minutes) { IncMinute(&date, minutes); }
inline void IncSeconds(double& date, int32_t seconds) { IncSeconds(&date, seconds); }
inline void SetFirstDayOfMonth(double& date) { SetFirstDayOfMonth(&date); }
inline void SetFirstDayOfYear(double& date) { SetFirstDayOfYear(&date); }
inline void SetFirstDayOfFirstMonthOfQuarter(double& date) { SetFirstDayOfFirstMonthOfQuarter(&date); }
inline void SetFirstDayOfPrevMonth(double& date) { SetFirstDayOfPrevMonth(&date); }
inline void CorrectDateForDiscret(double& date, const TDiscret& discret, bool roundUp) {
  CorrectDateForDiscret(&date, &discret, roundUp);
}
inline void CorrectDateForYears(double& date, int32_t n, bool roundUp) { CorrectDateForYears(&date, n, roundUp); }
inline void CorrectDateForQuarters(double& date, int32_t n, bool roundUp) { CorrectDateForQuarters(&date, n, roundUp); }
inline void CorrectDateForMonths(double& date, int32_t n, bool roundUp) { CorrectDateForMonths(&date, n, roundUp); }
inline void CorrectDateForDays(double& date, int32_t n, bool roundUp) { CorrectDateForDays(&date, n, roundUp); }
inline void CorrectDateForMinutes(double& date, int32_t n, bool roundUp) { CorrectDateForMinutes(&date, n, roundUp); }
inline void CorrectDateForSeconds(double& date, int32_t n, bool roundUp) { CorrectDateForSeconds(&date, n, roundUp); }
inline double DiscretToDateTime(const TDiscret& discret) { return DiscretToDateTime(&discret); }
inline int32_t DiscretsInInterval(const TDiscret& discret, double start, double end) {
  return DiscretsInInterval(&discret, start, end);
}
inline double SixBytesToDateTime(const std::string& bytes, int32_t offset, int32_t count) {
  return SixBytesToDateTime(bytes.data(), testools_api::LengthOf(bytes), offset, count);
}
inline void EncodeSixBytesDateTime(const std::string& bytes, int32_t offset, uint16_t& day, uint16_t& month,
                                   uint16_t& year, uint16_t& hour, uint16_t& minute, uint16_t& second) {
  EncodeSixBytesDateTime(bytes.data(), testools_api::LengthOf(bytes), offset, &day, &month, &year, &hour, &minute,
                         &second);
}
inline double StringToDateTime(const std::string& text) { return StringToDateTime(text.c_str()); }
inline std::string TSRDateToStr(double date) {
  return testools_api::TextOf([&](char* t, int32_t s) { return TSRDateToStr(date, t, s); });
}
inline std::string TSRTimeToStr(double date) {
  return testools_api::TextOf([&](char* t, int32_t s) { return TSRTimeToStr(date, t, s); });
}
inline std::string TSRDateTimeToStr(double date) {
  return testools_api::TextOf([&](char* t, int32_t s) { return TSRDateTimeToStr(date, t, s); });
}
inline double TSRStrToDate(const std::string& text) { return TSRStrToDate(text.c_str()); }
inline double TSRStrToTime(const std::string& text) { return TSRStrToTime(text.c_str()); }
inline double TSRStrToDateTime(const std::string& text) { return TSRStrToDateTime(text.c_str()); }
inline bool IsValidDate(const std::string& text) { return IsValidDate(text.c_str()); }
inline bool IsValidTime(const std::string& text) { return IsValidTime(text.c_str()); }
inline std::string DateTimeToStrWithMilliSec(double date) {
  return testools_api::TextOf([&](char* t, int32_t s) { return DateTimeToStrWithMilliSec(date, t, s); });
}
inline std::string DatePeriodToText(double date) {
  return testools_api::TextOf([&](char* t, int32_t s) { return DatePeriodToText(date, t, s); });
}
inline std::string DateTimeToText(bool asPeriod, double date) {
  return testools_api::TextOf([&](char* t, int32_t s) { return DateTimeToText(asPeriod, date, t, s); });
}
inline std::string IntToStrWithText(int32_t number, const std::string& one, const std::string& few,
                                    const std::string& many) {
  return testools_api::TextOf(
      [&](char* t, int32_t s) { return IntToStrWithText(number, one.c_str(), few.c_str(), many.c_str(), t, s); });
}

// Registry-backed configuration
inline bool ParIdIndexOf(int32_t number, std::string& text) {
  bool found = false;
  std::string value = testools_api::TextOf([&](char* t, int32_t s) {
    int32_t length = 0;
    found = ParIdIndexOf(number, t, s, &length);
    return found ? length : 0;
  });
  if (found) text = std::move(value);
  return found;
}
inline void CreateAndReadPortList(TStringList*& list) { CreateAndReadPortList(&list); }
inline void WriteAndFreePortList(TStringList*& list) { WriteAndFreePortList(&list); }
inline int32_t TSRStatusToStringList(int32_t reserved, TStringList* list, bool addReliable, uint64_t status,
                                     const std::string& format) {
  return TSRStatusToStringList(reserved, list, addReliable, status, format.c_str());
}
inline void GetTessaroComServerFileName(std::string& path) {
  bool registered = false;
  std::string value = testools_api::TextOf([&](char* t, int32_t s) {
    const int32_t length = GetTessaroComServerFileName(t, s);
    registered = length >= 0;
    return length;
  });
  if (registered) path = std::move(value);
}

// Dialogs
inline int32_t TSRMessageBox(QWidget* owner, const std::string& caption, const std::string& text, uint32_t style) {
  return TSRMessageBox(owner, caption.c_str(), text.c_str(), style);
}
inline int32_t TSRConfirmBox(QWidget* owner, const std::string& text, bool withCancel) {
  return TSRConfirmBox(owner, text.c_str(), withCancel);
}
inline int32_t TSRErrorBox(QWidget* owner, const std::string& text) { return TSRErrorBox(owner, text.c_str()); }
inline int32_t TSRWarningBox(QWidget* owner, const std::string& text) { return TSRWarningBox(owner, text.c_str()); }
inline void SaveFormLayout(QWidget* window, const std::string& key) { SaveFormLayout(window, key.c_str()); }
inline void RestoreFormLayout(QWidget* window, const std::string& key) { RestoreFormLayout(window, key.c_str()); }

namespace testools_api {
// A chooser with its starting value in a buffer of the longest name or folder accepted.
template <typename Choose>
bool ChooseInto(std::string& value, Choose choose) {
  std::string buffer = value;
  buffer.resize(static_cast<size_t>(std::max(kChoiceBufferSize, LengthOf(value) + 1)), '\0');
  int32_t length = 0;
  if (!choose(buffer.data(), LengthOf(buffer), &length)) return false;
  buffer.resize(static_cast<size_t>(std::clamp(length, 0, LengthOf(buffer) - 1)));
  value = std::move(buffer);
  return true;
}
}  // namespace testools_api

inline bool SelectComp(const std::string& title, std::string& computer) {
  return testools_api::ChooseInto(computer, [&](char* t, int32_t s, int32_t* l) { return SelectComp(title.c_str(), t, s, l); });
}
inline bool SelectFolder(const std::string& title, std::string& folder) {
  return testools_api::ChooseInto(folder, [&](char* t, int32_t s, int32_t* l) { return SelectFolder(title.c_str(), t, s, l); });
}
inline bool ShowHelpPage(const std::string& helpFile, const std::string& page, const std::string& anchor) {
  return ShowHelpPage(helpFile.c_str(), page.c_str(), anchor.c_str());
}
inline void AutoFillDefault(QLineEdit* edit, bool upperCase, const std::string& defaultText) {
  AutoFillDefault(edit, upperCase, defaultText.c_str());
}

// Utilities
inline bool AppInstanceExists(const std::string& name) { return AppInstanceExists(name.c_str()); }
inline int64_t GetFileSize(const std::string& fileName) { return GetFileSize(fileName.c_str()); }
inline void FreeAndNilLibrary(void*& module) { FreeAndNilLibrary(&module); }
inline bool StringInString(const std::string& part, const std::string& text) {
  return StringInString(part.c_str(), text.c_str());
}
inline bool OneOfStringsInString(const TStringList* parts, const std::string& text) {
  return OneOfStringsInString(parts, text.c_str());
}
inline int32_t LeadingPos(const std::string& part, const std::string& text, const TStringList* others) {
  return LeadingPos(part.c_str(), text.c_str(), others);
}
inline int32_t BackPos(const std::string& part, const std::string& text) { return BackPos(part.c_str(), text.c_str()); }
inline std::string LastKey(const std::string& registryPath) {
  return testools_api::TextOf([&](char* t, int32_t s) { return LastKey(registryPath.c_str(), t, s); });
}
inline std::string ExtractOnlyName(const std::string& path) {
  return testools_api::TextOf([&](char* t, int32_t s) { return ExtractOnlyName(path.c_str(), t, s); });
}
inline std::string SlashedPath(const std::string& path) {
  return testools_api::TextOf([&](char* t, int32_t s) { return SlashedPath(path.c_str(), t, s); });
}
inline std::string CopyToEnd(const std::string& text, int32_t position) {
  return testools_api::TextOf([&](char* t, int32_t s) { return CopyToEnd(text.c_str(), position, t, s); });
}
inline std::string CopyStr(const std::string& text) {
  return testools_api::TextOf([&](char* t, int32_t s) { return CopyStr(text.c_str(), t, s); });
}
inline int32_t CharBlockToInt(const std::string& text, int32_t block, int32_t size) {
  return CharBlockToInt(text.c_str(), block, size);
}
inline int32_t StringToInteger(const std::string& text, int32_t defaultValue) {
  return StringToInteger(text.c_str(), defaultValue);
}
inline bool IsValidInteger(const std::string& text) { return IsValidInteger(text.c_str()); }
inline bool IsValidNumber(const std::string& text) { return IsValidNumber(text.c_str()); }
inline std::string LeadingZeros(const std::string& text, int32_t width) {
  return testools_api::TextOf([&](char* t, int32_t s) { return LeadingZeros(text.c_str(), width, t, s); });
}
inline std::string RemoveSpaces(const std::string& text) {
  return testools_api::TextOf([&](char* t, int32_t s) { return RemoveSpaces(text.c_str(), t, s); });
}
inline std::string TrimEOL(const std::string& text) {
  return testools_api::TextOf([&](char* t, int32_t s) { return TrimEOL(text.c_str(), t, s); });
}
inline std::string BooleanToStr(bool value) {
  return testools_api::TextOf([&](char* t, int32_t s) { return BooleanToStr(value, t, s); });
}
inline std::string DOS2Win(const std::string& text) {
  return testools_api::TextOf(
      [&](char* t, int32_t s) { return DOS2Win(text.data(), testools_api::LengthOf(text), t, s); });
}
inline std::string Win2DOS(const std::string& text) {
  return testools_api::TextOf(
      [&](char* t, int32_t s) { return Win2DOS(text.data(), testools_api::LengthOf(text), t, s); });
}

// About box and version record
inline void GetAppVersion(TVersionInfo& info) {
  TVersionRecord record;
  GetAppVersion(&record);
  info.CompanyName = record.CompanyName;
  info.LegalTrademarks = record.LegalTrademarks;
  info.LegalCopyright = record.LegalCopyright;
  info.ProductName = record.ProductName;
  info.ProductVersion = record.ProductVersion;
  info.FileDescription = record.FileDescription;
  info.FileVersion = record.FileVersion;
  info.InternalName = record.InternalName;
  info.OriginalFilename = record.OriginalFilename;
  info.Comments = record.Comments;
}

#endif /* __cplusplus */
