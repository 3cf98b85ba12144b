// The hazard templates as levels place them (content/templates/hazards/). The pole group's
// stakes are pulsed twice over: by the group's real-time timer and by each stake's own warden,
// which sets "play" again a moment after every state entry. Their controller lets a state move on
// only once its clip has played through, so the stakes keep the beat of their clips (down 2.5 s,
// up 1.5 s) together, whether the group pulses in that rhythm, much faster or much slower.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/EngineModules.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"
#include "game/GameTypes.h"
#include "game/common/GameManager.h"
#include "game/hazards/obstacleOpenCloseHorizontal.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 0.02f;

struct HazardWorld {
    test::LogCapture log;
    World world;
    InputState input;
    FrameLoop loop{world, input, nullptr};
    AnimationSystem animation{world};
    Content content{fs::path(KEYWAY_SOURCE_DIR) / "content"};

    HazardWorld() {
        RegisterEngineTypes();
        RegisterGameTypes();
        loop.animatorHooks.push_back([this] { animation.Advance(); });
        // The level manager's records, which the wardens take their trap sound from.
        Object& records = world.CreateObject("GameManager");
        records.SetActive(false);
        GameManager::manager = &records.AddComponent<GameManager>();
    }
    ~HazardWorld() { GameManager::manager = nullptr; }

    Object* Make(const std::string& path) {
        ContentErrors errors;
        auto t = content.LoadTemplate(path, errors);
        EXPECT_TRUE(errors.empty()) << Describe(errors);
        return t ? world.Instantiate(Template(t), vec3(0), kIdentity) : nullptr;
    }
};

TEST(HazardTemplates, ThePoleGroupsStakesKeepTheBeatOfTheirClipsTogetherWhateverPulsesThem) {
    struct Case {
        const char* group;
        float closeTime, openTime;
    } cases[] = {{"pulsing in the clips' rhythm", 2.5f, 1.5f},
                 {"pulsing much faster", 0.3f, 0.2f},
                 {"pulsing much slower", 7.0f, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        HazardWorld w;
        Object* group = w.Make("templates/hazards/pole_group.json");
        ASSERT_NE(group, nullptr);
        auto* timer = group->GetComponent<obstacleOpenCloseHorizontal>();
        ASSERT_NE(timer, nullptr);
        timer->CloseTime = c.closeTime;
        timer->OpenTime = c.openTime;
        std::vector<Transform*> stakes;
        for (int k = 1; k <= 4; ++k) {
            stakes.push_back(group->transform().Find("Pole" + std::to_string(k) + "/Stake"));
            ASSERT_NE(stakes.back(), nullptr);
        }
        // When the stakes come up above half way, and go down below it again.
        std::vector<float> rises, sinks;
        bool up = false, together = true;
        for (int frame = 1; frame <= int(21 / kFrame); ++frame) {
            w.loop.RunFrame(kFrame);
            const float y = stakes[0]->localPosition().y;
            for (Transform* s : stakes) together = together && s->localPosition().y == y;
            if (!up && y > -1.1f) rises.push_back(frame * kFrame);
            if (up && y < -1.1f) sinks.push_back(frame * kFrame);
            up = y > -1.1f;
        }
        EXPECT_TRUE(together) << "the four stakes move as one";
        ASSERT_EQ(rises.size(), 5u) << "every 4 s from 2.5 s";
        ASSERT_EQ(sinks.size(), 5u);
        for (size_t i = 0; i < rises.size(); ++i) {
            // Half way up (or down) 0.15 s into a move; each state may end a frame late.
            const float rise = 2.5f + 4.0f * i + 0.15f, sink = rise + 1.5f;
            EXPECT_NEAR(rises[i], rise, 0.05f + 2 * i * kFrame) << "rise " << i + 1;
            EXPECT_NEAR(sinks[i] - rises[i], 1.5f, 0.05f) << "up for 1.5 s, rise " << i + 1;
            EXPECT_NEAR(sinks[i], sink, 0.05f + (2 * i + 1) * kFrame) << "sink " << i + 1;
        }
        EXPECT_TRUE(w.log.errors().empty()) << w.log.errors().front();
    }
}

}  // namespace
}  // namespace kw
