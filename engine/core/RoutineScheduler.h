#pragma once
// Runs the world's timed routines at the frame's resume points and owns their coroutine frames.
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace kw {

class Behaviour;
class Time;

struct RoutineTask {
    uint64_t id = 0;
    Behaviour* owner = nullptr;
    Routine::Handle root;
    Routine::Handle current;  // the innermost routine of a nested chain
    class RoutineScheduler* scheduler = nullptr;
    bool stopped = false;
    bool running = false;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait.
    RoutineHandle Start(Behaviour& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(Behaviour& owner);
    bool IsRunning(RoutineHandle handle) const;

    void ResumeFixedStep();   // after each physics step
    void ResumeFrame();       // after Update: frame, seconds and condition waits
    void ResumeEndOfFrame();  // after rendering
    // Destroys the frames of finished and stopped routines; never while one runs.
    void Collect();

    size_t count() const { return tasks_.size() - dead_; }
    const Time& time() const { return time_; }
    uint64_t serial() const { return serial_; }

private:
    template <class Due>
    void ResumeWhere(Due due);
    void Resume(RoutineTask& task);
    void MarkStopped(RoutineTask& task);

    const Time& time_;
    std::vector<std::unique_ptr<RoutineTask>> tasks_;  // in start order; a collected one has no root
    std::vector<RoutineTask*> stopped_;                // stopped since the last Collect
    std::vector<std::unique_ptr<RoutineTask>> spare_;  // collected records, reused by Start
    size_t dead_ = 0;                                  // collected entries still in tasks_
    uint64_t nextId_ = 1;
    uint64_t serial_ = 0;
    int running_ = 0;
};

}  // namespace kw
