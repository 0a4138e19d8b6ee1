// Exports: value counters.
#include "TesTools.h"
#include "testools/values_count.h"

extern "C" {

// Each export here only forwards its arguments. Counters are addressed at four scopes: the whole
// library, one scriptId, a scriptId with a queryId, and that pair with one task. The task pointer
// goes on with no null check.
void AddTaskValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task) {
  testools::AddTaskValuesCount(scriptId, queryId, task);
}
void DeleteTaskValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task) {
  testools::DeleteTaskValuesCount(scriptId, queryId, task);
}
// Keyed by the pair alone, with no task argument; DeleteScriptValuesCount takes only the script
// and DeleteAllValuesCount takes nothing.
void DeletePQLValuesCount(int32_t scriptId, int32_t queryId) { testools::DeletePQLValuesCount(scriptId, queryId); }
void DeleteScriptValuesCount(int32_t scriptId) { testools::DeleteScriptValuesCount(scriptId); }
void DeleteAllValuesCount() { testools::DeleteAllValuesCount(); }
// Every scope has a ready and a total query, and none of these forwards changes a count.
int32_t GetAllReadyValuesCount() { return testools::GetAllReadyValuesCount(); }
int32_t GetAllTotalValuesCount() { return testools::GetAllTotalValuesCount(); }
int32_t GetScriptReadyValuesCount(int32_t scriptId) { return testools::GetScriptReadyValuesCount(scriptId); }
int32_t GetScriptTotalValuesCount(int32_t scriptId) { return testools::GetScriptTotalValuesCount(scriptId); }
int32_t GetPQLReadyValuesCount(int32_t scriptId, int32_t queryId) {
  return testools::GetPQLReadyValuesCount(scriptId, queryId);
}
int32_t GetPQLTotalValuesCount(int32_t scriptId, int32_t queryId) {
  return testools::GetPQLTotalValuesCount(scriptId, queryId);
}
// Takes the same three keys as AddTaskValuesCount, so a task is queried under the pair it was
// added with.
int32_t GetTaskReadyValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task) {
  return testools::GetTaskReadyValuesCount(scriptId, queryId, task);
}
int32_t GetTaskTotalValuesCount(int32_t scriptId, int32_t queryId, const TUserTask* task) {
  return testools::GetTaskTotalValuesCount(scriptId, queryId, task);
}
}  // extern "C"
