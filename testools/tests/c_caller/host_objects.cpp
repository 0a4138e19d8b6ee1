// Tasks and loggers for the C caller test, made the way our C++ programs make them.
#include "host_objects.h"

#include <string>

namespace {

// Every line written through WriteLine replaces the one before, so the logger holds only the
// latest line, and an empty one until something is written.
class KeptLineLogger : public TMessageLogger {
 public:
  void WriteLine(const std::string& line) override { last = line; }
  std::string last;
};

}  // namespace

extern "C" {

TMessageLogger* HostMakeLogger() { return new KeptLineLogger(); }
void HostFreeLogger(TMessageLogger* logger) { delete logger; }
// The cast holds only for loggers made by HostMakeLogger. The returned pointer lasts until the
// next line is written or the logger is freed.
const char* HostLastLine(const TMessageLogger* logger) { return static_cast<const KeptLineLogger*>(logger)->last.c_str(); }

TUserTask* HostMakeTask(const char* name, int32_t values, int32_t ready) {
  auto* task = new TUserTask();
  task->Data.Name = name;
  // On a new task this adds the only item, which is why HostValueCount and HostValue look at
  // Item(0).
  TTaskItem& item = task->FindOrAddItem(1);
  // Ready values come first: with values 3 and ready 1, value 0 is ready and values 1 and 2 are
  // not.
  for (int32_t i = 0; i < values; ++i) item.AddValue().Ready = i < ready ? 1 : 0;
  return task;
}
void HostFreeTask(TUserTask* task) { delete task; }
// A task without items counts as having no values.
int32_t HostValueCount(TUserTask* task) { return task->ItemCount() > 0 ? task->Item(0).Count() : 0; }
// There is no bounds check: the task needs an item, and index must name one of its values.
TValueRecord* HostValue(TUserTask* task, int32_t index) { return &task->Item(0).Value(index); }

}  // extern "C"
