// The camera rig's kinds that keep a per-world enabled set: virtual cameras (what a brain chooses
// from) and brains (what the rig driver moves).
#include <gtest/gtest.h>

#include "platform/CameraBrain.h"
#include "platform/VirtualCamera.h"
#include "tests/support/EnabledSetCases.h"

namespace kw::test {
namespace {

void Rigs(const World& w, const Seen& expected) {
    std::vector<VirtualCamera*> rigs;
    VirtualCamera::EnabledRigs(w, rigs);
    EXPECT_EQ(SeenOf(rigs), expected);
    EXPECT_EQ(VirtualCamera::Best(w), Last(expected)) << "of equal priorities the last enabled";
}

void Brains(const World& w, const Seen& expected) {
    std::vector<CameraBrain*> brains;
    CameraBrain::LiveBrains(w, brains);
    EXPECT_EQ(SeenOf(brains), expected);
}

INSTANTIATE_TEST_SUITE_P(Platform, EnabledSets,
                         ::testing::Values(KindOf<VirtualCamera>("VirtualCamera", Rigs),
                                           KindOf<CameraBrain>("CameraBrain", Brains)),
                         KindName);

}  // namespace
}  // namespace kw::test
