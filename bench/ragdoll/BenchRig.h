#pragma once
// A ragdoll template written for the bench: sixteen bodies (pelvis root, spine, chest, head, upper
// and lower arms, hands, upper and lower legs, feet) on configurable joints with limits, an
// animated skeleton whose animator sways the spine, chest and arms, an animation controller on every
// limb joint and the player controller. It lives in a scratch content folder of its own:
// templates/bench-ragdoll.json.
#include <filesystem>

namespace kw::bench {

struct BenchRig {
    // content: the real content folder, whose layers and tags the scratch folder copies.
    explicit BenchRig(const std::filesystem::path& content);
    ~BenchRig();
    std::filesystem::path dir;  // the scratch content folder
};

}  // namespace kw::bench
