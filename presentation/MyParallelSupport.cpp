// Starts engine routines side by side and counts, per named group, how many are still running, so a
// caller can wait for a whole group by watching one counter. The routines run on one host component.
#include "presentation/MyParallelSupport.h"

#include "platform/log.h"

tv::Ref<MyParallelSupport> MyParallelSupport::instance;

void MyParallelSupport::awake() {
    instance = this;
}

std::map<std::string, MyRunInfo>& MyParallelRoutineExt::runners() {
    // Map nodes never move, so the references handed out stay valid.
    static std::map<std::string, MyRunInfo> map;
    return map;
}

MyRunInfo& MyParallelRoutineExt::MyParallelRoutine(tv::Task routine, const std::string& group) {
    MyRunInfo& ri = runners()[group];
    MyParallelSupport* host = MyParallelSupport::instance.get();
    if (!host) {
        tv::Log::error("MyParallelRoutine: no MyParallelSupport in the scene to run group '" + group + "'");
        return ri;
    }
    ri.count = ri.count + 1;
    host->startRoutine(MyDoParallel(std::move(routine), ri));
    return ri;
}

tv::Task MyParallelRoutineExt::MyDoParallel(tv::Task routine, MyRunInfo& ri) {
    MyParallelSupport* host = MyParallelSupport::instance.get();
    tv::RoutineHandle inner = host ? host->startRoutine(std::move(routine)) : tv::RoutineHandle{};
    co_await tv::finished(inner);
    ri.count = ri.count - 1;
}
