#pragma once
// Timed routines: C++20 coroutines owned by a behaviour and resumed by the frame loop.
//
//   Routine Blink() {
//       while (true) {
//           co_await Seconds(0.5f);   // scaled clock: stands still at time scale 0
//           co_await RealSeconds(1);  // real clock
//           co_await NextFrame();     // after the next frame's Update
//           co_await EndOfFrame();    // at the end of this frame
//           co_await FixedStep();     // after the next physics step
//           co_await Until([&] { return ready; });
//           co_await Other();         // a nested routine, run to its end
//       }
//   }
//   StartRoutine(Blink());
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace kw {

class RoutineScheduler;
struct RoutineTask;

enum class WaitKind : uint8_t { None, Seconds, RealSeconds, NextFrame, EndOfFrame, FixedStep, Until, Nested };

struct Wait {
    WaitKind kind = WaitKind::None;
    double until = 0;                   // clock value for Seconds and RealSeconds
    int64_t frame = 0;                  // frame the wait began in
    uint64_t serial = 0;                // scheduler phase serial when the wait began
    std::function<bool()> condition{};  // for Until (initialised here, so a wait may list only its first fields)
};

class Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        Wait wait;
        std::coroutine_handle<promise_type> parent;  // the routine awaiting this one, if nested
        std::exception_ptr error;

        // Frames come from a pool of freed frames of the same size, so a routine started again and
        // again (a device's pause, a blink) allocates only the first time.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    explicit operator bool() const { return bool(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it at once as a child; the awaiting routine resumes when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume();

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The awaitable waits. Each one records what it waits for in the awaiting routine's promise.
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

WaitAwaiter Seconds(float seconds);
WaitAwaiter RealSeconds(float seconds);
WaitAwaiter NextFrame();
WaitAwaiter EndOfFrame();
WaitAwaiter FixedStep();
WaitAwaiter Until(std::function<bool()> condition);

// Identifies a started routine for StopRoutine; stays valid (and harmless) after the routine ends.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace kw
