// Starts engine routines side by side and counts, per named group, how many are still running, so a
// caller can wait for a whole group by watching one counter. The routines run on one host component.
#pragma once

#include <map>
#include <string>

#include "platform/scene.h"
#include "platform/tasks.h"

/// A group's counter: routines started in the group and not yet finished.
struct MyRunInfo {
    int count = 0;
};

/// The host of the parallel routines; the last one created is the host.
class MyParallelSupport : public tv::Component {
public:
    /// The host, empty before the first one is created or once it is destroyed.
    static tv::Ref<MyParallelSupport> instance;

protected:
    void awake() override;
};

/// Starting routines in groups.
class MyParallelRoutineExt {
public:
    /// Starts `routine` on the host in `group` and returns the group's counter, which stays valid (and
    /// the same for the group) for the whole run of the program. Without a host the routine is dropped,
    /// an error is logged and the counter is left as it is.
    static MyRunInfo& MyParallelRoutine(tv::Task routine, const std::string& group);
    /// Every group's counter by name; entries are never removed.
    static std::map<std::string, MyRunInfo>& runners();

private:
    static tv::Task MyDoParallel(tv::Task routine, MyRunInfo& ri);
};
