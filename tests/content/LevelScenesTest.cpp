// The two level scenes of the main build, loaded into a world with the engine's modules: what the
// level manager and the flow need from them (a level for every number the menu offers, each with
// its spawn, its own exit door, as many keys as it asks for and a goal or the finale; the camera
// poses; the characters in the menu's order; the shared clips and effects on the effects group;
// the camera rig; the HUD with its actions; the look of each set), every planned first-set level
// under its number with its overview pose, and a start of every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/Lighting.h"
#include "engine/ui/Camera.h"
#include "game/character/CameraManager.h"
#include "game/character/CameraTarget.h"
#include "game/character/EndEvent.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/MainCamera.h"
#include "game/character/UICanvasControllerInput.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameCompMenu.h"
#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/controls/ControlSetup.h"
#include "game/flow/DigerKodlar.h"
#include "game/flow/SettingsMenu.h"
#include "game/hazards/Door.h"
#include "platform/CameraBrain.h"
#include "tests/content/LevelPlans.h"
#include "tests/content/ProjectSceneWorld.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::ProjectContent;

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

// The main menu's level grid and character list, from its scene file.
struct MenuOffer {
    size_t levels = 0;
    std::vector<std::string> characters;  // file stems, in carousel order
};

MenuOffer ReadMenuOffer() {
    MenuOffer offer;
    json menu = ReadJson(ProjectContent() / "scenes/menu.json");
    for (const json& o : menu["objects"]) {
        for (const json& c : o.value("components", json::array()))
            if (c["type"] == "MenuManager")
                for (const json& path : c["chars"])
                    offer.characters.push_back(fs::path(path.get<std::string>()).stem());
        // The grid: the buttons under the object that MenuManager.ButtonsPanel names ("#levels").
        std::function<void(const json&)> find = [&](const json& node) {
            if (node.value("id", "") == "levels") offer.levels = node["children"].size();
            for (const json& child : node.value("children", json::array())) find(child);
        };
        find(o);
    }
    return offer;
}

constexpr int kFirstSetScene = 2;
constexpr int kSecondSetScene = 3;
constexpr int kFirstSetLevels = 18;  // "SelectedLevel" 0 to 17 are the first set's

class LevelScenes : public ::testing::Test, protected test::ProjectSceneWorld {
protected:
    static constexpr float kStep = 1.0f / 60;

    // Loads a scene of the main build; the manager has not started yet.
    GameManager& Load(int index) {
        ContentErrors errors;
        EXPECT_TRUE(scenes.LoadScene(index, &errors)) << Describe(errors);
        GameManager* gm = GameManager::manager.Get();
        if (!gm) throw std::runtime_error("no GameManager in scene " + std::to_string(index));
        return *gm;
    }
    // Loads a scene with these stored selections and runs its first frame (the manager's start).
    GameManager& Start(int index, int selectedLevel, int selectedChar) {
        store.SetInt("SelectedLevel", selectedLevel);
        store.SetInt("SelectedChar", selectedChar);
        GameManager& gm = Load(index);
        loop.RunFrame(kStep);
        return gm;
    }
    template <class T>
    T* Only() const {
        std::vector<T*> all;
        world.FindAll(all, true);
        EXPECT_EQ(all.size(), 1u) << "one " << Registry::Get().Of<T>().name << " in the scene";
        return all.empty() ? nullptr : all.front();
    }
    std::vector<Object*> Tagged(Object& root, std::string_view tag) const {
        std::vector<Object*> out;
        std::function<void(Transform&)> walk = [&](Transform& t) {
            if (t.object().tag() == tag) out.push_back(&t.object());
            for (Transform* c : t.children()) walk(*c);
        };
        walk(root.transform());
        return out;
    }
    // The keys to collect: volumes tagged "Key" (a key statue is tagged "Key" too, but solid).
    std::vector<Object*> KeyPickups(Object& root) const {
        std::vector<Object*> out;
        for (Object* o : Tagged(root, "Key")) {
            const Collider* c = o->GetComponent<Collider>();
            if (c && c->isTrigger) out.push_back(o);
        }
        return out;
    }
    static bool Below(const Transform& t, const Transform& root) {
        for (const Transform* p = &t; p; p = p->parent())
            if (p == &root) return true;
        return false;
    }
};

struct SetCase {
    int scene;
    bool mayan;
    const char* music;
};
constexpr SetCase kSets[] = {{kFirstSetScene, false, "music/set1.wav"}, {kSecondSetScene, true, "music/set2.wav"}};

TEST_F(LevelScenes, TheTwoSetsHoldALevelForEveryNumberTheMenuOffersFirstSetFirst) {
    MenuOffer offer = ReadMenuOffer();
    ASSERT_GT(offer.levels, size_t(kFirstSetLevels));
    size_t first = Load(kFirstSetScene).Levels.size();
    size_t second = Load(kSecondSetScene).Levels.size();
    EXPECT_EQ(first, size_t(kFirstSetLevels)) << "scene 2 plays \"SelectedLevel\" 0 to 17 by list index";
    EXPECT_EQ(first + second, offer.levels) << "every level button of the menu has a level";
}

TEST_F(LevelScenes, EveryLevelIsAuthoredInactiveWithItsSpawnItsOwnDoorItsKeysAndAWayToEnd) {
    for (const SetCase& s : kSets) {
        SCOPED_TRACE("scene " + std::to_string(s.scene));
        GameManager& gm = Load(s.scene);
        EXPECT_EQ(gm.isMayanLevel, s.mayan);
        for (size_t i = 0; i < gm.Levels.size(); ++i) {
            SCOPED_TRACE("Levels[" + std::to_string(i) + "]");
            Level* level = gm.Levels[i].Get();
            ASSERT_NE(level, nullptr);
            Object& root = level->object();
            EXPECT_FALSE(root.activeSelf()) << "only the manager shows a level";
            ASSERT_TRUE(level->spawnPoint);
            EXPECT_TRUE(Below(*level->spawnPoint, root.transform()));
            ASSERT_TRUE(level->door) << "the keys open the level's exit door";
            EXPECT_TRUE(Below(level->door->transform(), root.transform())) << "its own door, not another level's";
            EXPECT_GT(level->keyCount, 0);
            EXPECT_EQ(KeyPickups(root).size(), size_t(level->keyCount)) << "as many keys as the level counts";
            bool last = i + 1 == gm.Levels.size();
            size_t goals = Tagged(root, "hedef").size(), finales = Tagged(root, "End2").size();
            if (s.mayan && last) {
                EXPECT_EQ(finales, 1u) << "the second set ends with the course finale";
                EXPECT_EQ(Tagged(root, "End").size(), 1u) << "the camera swing before it";
            } else {
                EXPECT_EQ(goals, 1u);
                EXPECT_EQ(finales, 0u) << "only the last level ends the game";
            }
        }
        if (!s.mayan) {
            EXPECT_EQ(gm.camPos.size(), gm.Levels.size()) << "a camera pose per level";
            EXPECT_EQ(gm.camRot.size(), gm.Levels.size());
        }
    }
}

// Each first-set level of the plans (content/levels.json) is the one the first set's scene plays
// under its "SelectedLevel": the level at that list index has the plan's spawn, gate and keys, and
// the plan's overview pose.
TEST_F(LevelScenes, EveryPlannedFirstSetLevelPlaysUnderItsNumberWithItsOverviewPose) {
    const json plans = test::LevelPlans();
    GameManager& gm = Load(kFirstSetScene);
    for (const json& plan : plans["sets"][0]["levels"]) {
        SCOPED_TRACE(plan["key"].get<std::string>());
        const size_t index = plan["selectedLevel"];
        ASSERT_LT(index, gm.Levels.size());
        Level* level = gm.Levels[index].Get();
        ASSERT_TRUE(level && level->spawnPoint && level->door);
        const Transform& root = level->transform();
        auto local = [&](const Transform& t) {
            return glm::inverse(root.rotation()) * (t.position() - root.position());
        };
        EXPECT_LT(glm::distance(local(*level->spawnPoint), test::PlanVec(plan["spawn"])), 1e-3f);
        EXPECT_LT(glm::distance(local(level->door->transform()), test::PlanVec(plan["door"])), 1e-3f);
        EXPECT_EQ(level->keyCount, plan["keyCount"].get<int>());
        const std::vector<Object*> keys = KeyPickups(level->object());
        for (const json& k : plan["keys"])
            EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](Object* key) {
                return glm::distance(local(key->transform()), test::PlanVec(k)) < 1e-3f;
            })) << "a key at " << k;
        ASSERT_LT(index, gm.camPos.size());
        EXPECT_LT(glm::distance(gm.camPos[index], test::PlanVec(plan["camera"]["position"])), 1e-3f);
        EXPECT_LT(glm::distance(gm.camRot[index], test::PlanVec(plan["camera"]["rotation"])), 1e-3f);
    }
}

TEST_F(LevelScenes, TheFinaleOpensTheHudsGameCompletePanel) {
    GameManager& gm = Load(kSecondSetScene);
    ASSERT_FALSE(gm.Levels.empty());
    Object& last = gm.Levels.back()->object();
    std::vector<Object*> finales = Tagged(last, "End2");
    ASSERT_EQ(finales.size(), 1u);
    EndEvent* end = finales[0]->GetComponent<EndEvent>();
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->flag && end->endCameraTArget && end->endCharPos);
    ASSERT_TRUE(end->gameCompMenu);
    ASSERT_NE(GameUI::ui.Get(), nullptr);
    EXPECT_TRUE(Below(end->gameCompMenu->transform(), GameUI::ui->transform())) << "the HUD's panel";
    EXPECT_FALSE(end->gameCompMenu->object().activeSelf()) << "hidden until the flag climbs";
}

TEST_F(LevelScenes, TheManagerHasTheMenusCharactersTheSharedClipsAndEffectsAndItsSounds) {
    MenuOffer offer = ReadMenuOffer();
    for (const SetCase& s : kSets) {
        SCOPED_TRACE("scene " + std::to_string(s.scene));
        GameManager& gm = Load(s.scene);
        ASSERT_EQ(gm.Chars.size(), offer.characters.size());
        for (size_t c = 0; c < gm.Chars.size(); ++c)
            EXPECT_EQ(fs::path(gm.Chars[c].path()).stem(), offer.characters[c])
                << "character " << c << " as the menu shows it";

        ASSERT_TRUE(gm.sfxGroup);
        EXPECT_EQ(gm.sfxGroup->name(), "SFX");
        for (const Asset<AudioClip>* clip : {&gm.doorClip, &gm.trapClip, &gm.flameClip, &gm.woodSlideClip,
                                             &gm.ballSpawnClip, &gm.windClip, &gm.kupClip})
            EXPECT_TRUE(*clip);
        EXPECT_TRUE(gm.leverParticle && gm.kupParticle && gm.startParticle);

        ASSERT_TRUE(gm.gameMusic);
        EXPECT_EQ(gm.gameMusic->clip.path(), s.music);
        EXPECT_TRUE(gm.gameMusic->loop);
        EXPECT_TRUE(gm.gameMusic->playOnAwake);
        ASSERT_TRUE(gm.gameMusic->outputAudioMixerGroup);
        EXPECT_EQ(gm.gameMusic->outputAudioMixerGroup->name(), "Music");
        ASSERT_TRUE(gm.cameraSound);
        EXPECT_TRUE(gm.cameraSound->clip);
        EXPECT_FALSE(gm.cameraSound->playOnAwake) << "it plays when the gameplay camera comes on";
        ASSERT_TRUE(gm.cameraSound->outputAudioMixerGroup);
        EXPECT_EQ(gm.cameraSound->outputAudioMixerGroup->name(), "SFX");

        // The pause and the sound switches set the levels of the mixer that the effects play through.
        SettingsMenu* switches = Only<SettingsMenu>();
        ASSERT_NE(switches, nullptr);
        ASSERT_TRUE(switches->audioMixer);
        EXPECT_EQ(switches->audioMixer.get(), gm.sfxGroup->audioMixer());
    }
}

TEST_F(LevelScenes, TheCameraRigLightAndLookOfEachSet) {
    for (const SetCase& s : kSets) {
        SCOPED_TRACE("scene " + std::to_string(s.scene));
        GameManager& gm = Load(s.scene);
        Object* main = world.FindWithTag("MainCamera");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->GetComponent<Camera>() && main->GetComponent<CameraBrain>() &&
                    main->GetComponent<AudioListener>());
        ASSERT_NE(MainCamera::instance.Get(), nullptr);
        EXPECT_EQ(&MainCamera::instance->object(), main);

        ASSERT_NE(CameraManager::manager.Get(), nullptr);
        VirtualCamera* gameplay = CameraManager::manager->virtualCamera.Get();
        ASSERT_NE(gameplay, nullptr);
        EXPECT_FALSE(gameplay->enabled()) << "off until the start sequence";
        ASSERT_TRUE(gm.firtGameCamera);
        EXPECT_GT(gameplay->priority, gm.firtGameCamera->priority) << "the gameplay camera wins while it is on";
        ASSERT_TRUE(gm.firstCam);

        const DirectionalLight* light = Only<DirectionalLight>();
        ASSERT_NE(light, nullptr);
        EXPECT_TRUE(light->shadows);
        EXPECT_GT(light->color.r, light->color.b) << "warm light";
        const RenderSettings* look = Only<RenderSettings>();
        ASSERT_NE(look, nullptr);
        EXPECT_TRUE(look->sky && look->fog);
        if (s.mayan) {
            // A jungle temple: dark green fog close in, dimmer light.
            EXPECT_GT(look->fogColor.g, look->fogColor.r);
            EXPECT_GT(look->fogColor.g, look->fogColor.b);
            EXPECT_LT(look->fogColor.g, 0.5f);
            EXPECT_LT(light->intensity, 1.0f);
        } else {
            // Bright outdoors: a blue sky over a paler horizon, a light haze far off.
            EXPECT_GT(look->skyTopColor.b, look->skyTopColor.r);
            EXPECT_GT(look->skyBottomColor.g, look->skyTopColor.g);
            EXPECT_GT(look->fogStart, 30.0f);
            EXPECT_GE(light->intensity, 1.0f);
        }
    }
}

TEST_F(LevelScenes, TheHudIsPlacedWithItsRegistryAndTheMenusActions) {
    for (const SetCase& s : kSets) {
        SCOPED_TRACE("scene " + std::to_string(s.scene));
        Load(s.scene);
        ASSERT_NE(GameUI::ui.Get(), nullptr);
        EXPECT_TRUE(GameUI::ui->levelCompMenu && GameUI::ui->levelFailerMenu);
        DigerKodlar* actions = Only<DigerKodlar>();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->addHeartButton);
    }
}

// Every level number starts in its scene: its level shown alone, the stored character made at its
// spawn, inactive, and (first set) the first camera at the level's pose.
TEST_F(LevelScenes, EveryLevelNumberStartsItsOwnLevelWithTheStoredCharacterAtItsSpawn) {
    size_t total = ReadMenuOffer().levels;
    for (int n = 0; n < int(total); ++n) {
        SCOPED_TRACE("SelectedLevel " + std::to_string(n));
        bool second = n >= kFirstSetLevels;
        int index = second ? n - kFirstSetLevels : n;
        int sc = n % 3;
        GameManager& gm = Start(second ? kSecondSetScene : kFirstSetScene, n, sc);
        ASSERT_TRUE(gm.activeLevel);
        Object& level = gm.activeLevel->object();
        EXPECT_EQ(level.name(), "Level" + std::to_string(index));
        EXPECT_TRUE(level.activeSelf());
        int shown = 0;
        world.ForEachObject([&](Object& o) { shown += o.activeSelf() && o.GetComponent<Level>() != nullptr; }, true);
        EXPECT_EQ(shown, 1) << "only the chosen level";

        ASSERT_TRUE(gm.activeChar);
        EXPECT_FALSE(gm.activeChar->activeSelf());
        std::string made = gm.activeChar->name();
        std::transform(made.begin(), made.end(), made.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        EXPECT_EQ(made, fs::path(gm.Chars[sc].path()).stem().string()) << "the stored character";
        EXPECT_NE(gm.activeChar->GetComponent<oyunKontrol>(), nullptr);
        ASSERT_TRUE(gm.activeLevel->spawnPoint);
        EXPECT_LT(glm::distance(gm.activeChar->transform().position(), gm.activeLevel->spawnPoint->position()), 1e-4f);
        EXPECT_NE(gm.activeChar->GetComponentInChildren<CameraTarget>(true), nullptr);
        // The character brings its touch controls, which feed its own input state.
        ASSERT_NE(ControlSetup::setup.Get(), nullptr);
        auto* relay = ControlSetup::setup->GetComponent<UICanvasControllerInput>();
        ASSERT_NE(relay, nullptr);
        EXPECT_EQ(relay->inputs.Get(), gm.activeChar->GetComponent<GroundworkInputs>());
        if (!second) {
            EXPECT_LT(glm::distance(gm.firstCam->position(), gm.camPos[index]), 1e-3f);
        }
    }
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

}  // namespace
}  // namespace kw
