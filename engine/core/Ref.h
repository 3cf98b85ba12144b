#pragma once
// Checked weak references. Every object and component holds a slot in one liveness table; a slot's
// generation changes when its owner is destroyed, so a Ref to it tests false from then on and
// dereferencing it raises DeadReference naming what it pointed at, never undefined behaviour.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kw {

class DeadReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Tracked {
public:
    Tracked();
    virtual ~Tracked();
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    uint32_t TrackSlot() const { return slot_; }
    uint32_t TrackGeneration() const { return generation_; }
    // What a dead reference error calls this target.
    virtual std::string DisplayName() const = 0;
    // Records the display name for later dead-reference errors; called just before destruction.
    void Retire() const;

    static bool IsAlive(uint32_t slot, uint32_t generation);
    // The display name recorded when the slot's last owner died, for error messages.
    static std::string DeadName(uint32_t slot, uint32_t generation);

private:
    uint32_t slot_;
    uint32_t generation_;
};

[[noreturn]] void ThrowDeadReference(uint32_t slot, uint32_t generation, bool everSet);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref(T& target) { Reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    void Reset(T* target = nullptr) {
        ptr_ = target;
        if (target) {
            const Tracked* t = target;
            slot_ = t->TrackSlot();
            generation_ = t->TrackGeneration();
        } else {
            slot_ = generation_ = 0;
        }
    }

    bool Alive() const { return ptr_ && Tracked::IsAlive(slot_, generation_); }
    explicit operator bool() const { return Alive(); }
    // The target, or nullptr when empty or destroyed.
    T* Get() const { return Alive() ? ptr_ : nullptr; }
    T& operator*() const { return Checked(); }
    T* operator->() const { return &Checked(); }
    T& Checked() const {
        if (!Alive()) ThrowDeadReference(slot_, generation_, ptr_ != nullptr);
        return *ptr_;
    }

    // Two refs are equal when they point at the same live target, or are both dead or empty.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace kw
