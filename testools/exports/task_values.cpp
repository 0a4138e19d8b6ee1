// Exports: task values.
#include "TesTools.h"
#include "testools/task_values.h"

extern "C" {

// The pointer goes on as it is. In this group only GetStatusInfo and SetStatusInfo below check for
// null here; tasks and items are passed unchecked.
void SetAllTaskItemValuesInModify(TTaskItem* item) { testools::SetAllTaskItemValuesInModify(item); }
void SetAllTaskValuesInModify(TUserTask* task, int32_t itemKey) { testools::SetAllTaskValuesInModify(task, itemKey); }
void CopyReadyValues(TUserTask* source, TUserTask* destination, bool remove) {
  testools::CopyReadyValues(source, destination, remove);
}
void CopyAllValues(TUserTask* source, TUserTask* destination) { testools::CopyAllValues(source, destination); }
// The returned pointer comes straight from the library; this layer neither keeps nor releases it.
TUserTask* CopyTaskOnly(const TUserTask* task) { return testools::CopyTaskOnly(task); }
bool DataOfTasksAreEqual(const TUserTask* first, const TUserTask* second) {
  return testools::DataOfTasksAreEqual(first, second);
}
void SetTaskvaluesCount(TUserTask* task, int32_t count) { testools::SetTaskvaluesCount(task, count); }
// Short-circuit: a null value record answers false and the bit is never examined.
bool GetStatusInfo(const TValueRecord* value, uint8_t bit) { return value && testools::GetStatusInfo(*value, bit); }
void SetStatusInfo(TValueRecord* value, uint8_t bit, bool on) {
  if (value) testools::SetStatusInfo(*value, bit, on);
}
}  // extern "C"
