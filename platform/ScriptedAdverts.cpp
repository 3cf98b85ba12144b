// The scripted advert provider of Adverts.h (MakeScriptedAdverts).
#include <cstdint>
#include <utility>

#include "engine/core/World.h"
#include "platform/Adverts.h"

namespace kw {
namespace {

class ScriptedAdverts : public AdvertProvider {
public:
    ScriptedAdverts(bool ready, AdvertOutcome outcome) : ready_(ready), outcome_(outcome) {}

    void Attach(World& world) override { time_ = &world.time(); }
    std::string_view network() const override { return "scripted"; }
    void Load(AdvertKind) override {}
    bool IsReady(AdvertKind) const override { return ready_; }

    bool Show(AdvertKind, Ended ended) override {
        if (!ready_ || ended_) return false;
        ended_ = std::move(ended);
        // Between frames the count is the frame just run, so the advert ends in the next one
        // whether it was asked for during a frame or between two.
        shownFrame_ = time_ ? time_->frameCount() : 0;
        return true;
    }

    void Tick(const Time& time) override {
        if (!ended_ || time.frameCount() <= shownFrame_) return;
        Ended ended = std::exchange(ended_, nullptr);
        ended(outcome_);
    }

private:
    bool ready_;
    AdvertOutcome outcome_;
    const Time* time_ = nullptr;
    Ended ended_;
    int64_t shownFrame_ = 0;
};

}  // namespace

std::unique_ptr<AdvertProvider> MakeScriptedAdverts(std::string_view mode) {
    if (mode == "ready") return std::make_unique<ScriptedAdverts>(true, AdvertOutcome::Completed);
    if (mode == "none") return std::make_unique<ScriptedAdverts>(false, AdvertOutcome::Completed);
    if (mode == "skip") return std::make_unique<ScriptedAdverts>(true, AdvertOutcome::Skipped);
    return nullptr;
}

}  // namespace kw
