/*
 * Provides the memory for coroutine frames and the hand-overs of control between a routine, a
 * routine it awaits and the scheduler. Awaiting a wait stores it in the routine's own promise and
 * returns control to whoever resumed the routine; the scheduler later tests that record. Awaiting
 * another routine switches straight into it, and its end switches straight back. The task's
 * current handle follows the innermost routine, whose wait is the one that counts.
 */
#include "engine/core/Routine.h"

#include <array>
#include <vector>

#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace kw {

namespace {
// Freed frames by size in 64-byte steps up to 4 KB (larger ones go to the heap each time). Routines
// run on the main thread only. Under AddressSanitizer frames are not kept, so it still sees a frame
// used after its routine ended.
constexpr std::size_t kFrameStep = 64, kPooledSteps = 64;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

struct FramePool {
    std::array<std::vector<void*>, kPooledSteps> free;
    ~FramePool() {
        for (auto& list : free)
            for (void* frame : list) ::operator delete(frame);
    }
};
FramePool& Pool() {
    static FramePool pool;
    return pool;
}
// Rounds up: 200 bytes give (200 + 63) / 64 = step 4, a frame of 256 bytes.
std::size_t StepOf(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t step = StepOf(size);
    if (!kPoolFrames || step >= kPooledSteps) return ::operator new(size);
    std::vector<void*>& list = Pool().free[step];
    // Takes the whole step rather than size, so the frame fits a later request of the same step.
    if (list.empty()) return ::operator new(step* kFrameStep);
    void* frame = list.back();
    list.pop_back();
    return frame;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t step = StepOf(size);
    if (!kPoolFrames || step >= kPooledSteps) return ::operator delete(frame);
    // Growing the list can throw, and this function is noexcept.
    try {
        Pool().free[step].push_back(frame);
    } catch (...) {
        ::operator delete(frame);
    }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        if (p.task) p.task->current = p.parent;
        return p.parent;
    }
    // With no parent, control returns to the caller of resume(); the ended frame stays until its
    // owner destroys it.
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) {
    promise_type& child = handle_.promise();
    child.task = parent.promise().task;
    child.parent = parent;
    parent.promise().wait = Wait{WaitKind::Nested};
    if (child.task) child.task->current = handle_;
    return handle_;
}

void Routine::await_resume() {
    // A child's exception surfaces at the parent's co_await and so climbs the chain until caught,
    // or until the scheduler logs it for the root.
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    Routine::promise_type& p = h.promise();
    p.wait = std::move(wait);
    if (RoutineTask* task = p.task) {
        const Time& t = task->scheduler->time();
        // until arrives as a duration and becomes a clock value: 0.5 s awaited at 10.0 gives 10.5.
        // ResumeFrame compares with frameTime() too, so a wait begun inside a fixed step uses the
        // same clock.
        if (p.wait.kind == WaitKind::Seconds) p.wait.until += t.frameTime();
        if (p.wait.kind == WaitKind::RealSeconds) p.wait.until += t.unscaledTime();
        p.wait.frame = t.frameCount();
        p.wait.serial = task->scheduler->serial();
    }
}

WaitAwaiter Seconds(float seconds) { return {Wait{WaitKind::Seconds, double(seconds)}}; }
WaitAwaiter RealSeconds(float seconds) { return {Wait{WaitKind::RealSeconds, double(seconds)}}; }
WaitAwaiter NextFrame() { return {Wait{WaitKind::NextFrame}}; }
WaitAwaiter EndOfFrame() { return {Wait{WaitKind::EndOfFrame}}; }
WaitAwaiter FixedStep() { return {Wait{WaitKind::FixedStep}}; }
WaitAwaiter Until(std::function<bool()> condition) {
    Wait w{WaitKind::Until};
    w.condition = std::move(condition);
    return {std::move(w)};
}

}  // namespace kw
