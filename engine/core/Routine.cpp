#include "engine/core/Routine.h"

#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace kw {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        if (p.task) p.task->current = p.parent;
        return p.parent;
    }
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
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    Routine::promise_type& p = h.promise();
    p.wait = std::move(wait);
    if (RoutineTask* task = p.task) {
        const Time& t = task->scheduler->time();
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
