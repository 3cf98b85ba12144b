#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace kw {

namespace {
// The clocks add up float frame times (0.02f is a little under 0.02), so a wait of whole frames can
// fall short of its end by some nanoseconds per frame; a microsecond of slack keeps it on its frame.
constexpr double kClockTolerance = 1e-6;

void DestroyChain(Routine::Handle root) {
    // Destroying the root destroys any nested child it is awaiting, which its frame owns.
    if (root) root.destroy();
}
}  // namespace

RoutineScheduler::~RoutineScheduler() {
    for (auto& t : tasks_) DestroyChain(t->root);
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::unique_ptr<RoutineTask> task;
    if (spare_.empty()) {
        task = std::make_unique<RoutineTask>();
    } else {
        task = std::move(spare_.back());
        spare_.pop_back();
        *task = RoutineTask{};
    }
    task->id = nextId_++;
    task->owner = &owner;
    task->root = task->current = h;
    task->scheduler = this;
    h.promise().task = task.get();
    RoutineTask& t = *task;
    tasks_.push_back(std::move(task));
    owner.routines_.push_back(&t);
    Resume(t);
    return {t.id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& t : tasks_)
        if (t->id == handle.id) MarkStopped(*t);
}

// Reaches the owner's own routines only, so ending a scene of many behaviours with routines takes
// time in proportion to their number.
void RoutineScheduler::StopAll(Behaviour& owner) {
    while (!owner.routines_.empty()) MarkStopped(*owner.routines_.back());
}

void RoutineScheduler::MarkStopped(RoutineTask& task) {
    // The owner lets go of it now, while the owner surely lives: a stopped routine's frame may wait
    // for Collect past its owner's end (an owner freed while a routine runs).
    if (task.stopped) return;
    task.stopped = true;
    auto& own = task.owner->routines_;
    own.erase(std::find(own.begin(), own.end(), &task));
    stopped_.push_back(&task);
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (auto& t : tasks_)
        if (t->id == handle.id) return !t->stopped && !t->root.done();
    return false;
}

void RoutineScheduler::Resume(RoutineTask& task) {
    if (task.stopped || task.root.done()) return;
    task.running = true;
    ++running_;
    task.current.resume();
    --running_;
    task.running = false;
    // A routine stopped while it ran (by itself, or with its owner) is not touched again.
    if (task.root.done() && !task.stopped) {
        if (auto error = task.root.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                LogError("routine of " + task.owner->DisplayName() + " failed: " + e.what());
            } catch (...) {
                LogError("routine of " + task.owner->DisplayName() + " failed");
            }
        }
        MarkStopped(task);
    }
}

template <class Due>
void RoutineScheduler::ResumeWhere(Due due) {
    ++serial_;
    uint64_t phase = serial_;
    // Routines started during this pass are appended and seen too; their waits began in this
    // pass, so the due tests below leave them for a later one.
    for (size_t i = 0; i < tasks_.size(); ++i) {
        RoutineTask& t = *tasks_[i];
        if (t.stopped || t.running) continue;
        Wait& w = t.current.promise().wait;
        bool isDue = false;
        try {
            isDue = due(w, phase);
        } catch (const std::exception& e) {
            // A wait condition is part of its routine: when it fails, the routine fails.
            LogError("routine of " + t.owner->DisplayName() + " failed: " + e.what());
            MarkStopped(t);
        } catch (...) {
            LogError("routine of " + t.owner->DisplayName() + " failed");
            MarkStopped(t);
        }
        if (isDue) Resume(t);
    }
    Collect();
}

void RoutineScheduler::ResumeFixedStep() {
    ResumeWhere([](const Wait& w, uint64_t phase) { return w.kind == WaitKind::FixedStep && w.serial < phase; });
}

void RoutineScheduler::ResumeFrame() {
    const Time& t = time_;
    ResumeWhere([&t](Wait& w, uint64_t) {
        if (w.frame >= t.frameCount()) return false;
        switch (w.kind) {
            case WaitKind::NextFrame: return true;
            case WaitKind::Seconds: return t.frameTime() + kClockTolerance >= w.until;
            case WaitKind::RealSeconds: return t.unscaledTime() + kClockTolerance >= w.until;
            case WaitKind::Until: return !w.condition || w.condition();
            default: return false;
        }
    });
}

void RoutineScheduler::ResumeEndOfFrame() {
    ResumeWhere([](const Wait& w, uint64_t phase) { return w.kind == WaitKind::EndOfFrame && w.serial < phase; });
}

void RoutineScheduler::Collect() {
    if (running_ || stopped_.empty()) return;
    for (RoutineTask* t : stopped_) {
        DestroyChain(t->root);
        t->root = t->current = {};
    }
    dead_ += stopped_.size();
    stopped_.clear();
    // Dead entries leave the list once they are half of it: ending a scene of many routines, one
    // owner at a time, takes time in proportion to their number.
    // Their records are kept for the next routines started, so starting one allocates no record.
    if (dead_ * 2 < tasks_.size()) return;
    size_t kept = 0;
    for (std::unique_ptr<RoutineTask>& t : tasks_) {
        if (t->root)
            tasks_[kept++] = std::move(t);  // keeps start order
        else
            spare_.push_back(std::move(t));
    }
    tasks_.resize(kept);
    dead_ = 0;
}

}  // namespace kw
