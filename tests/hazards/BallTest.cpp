// The ball launcher, the ball and the hoop: when balls leave and how fast, what ends a ball, what
// the hoop counts, and a walled course that keeps the number of balls bounded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Layers.h"
#include "engine/core/Template.h"
#include "game/common/GameManager.h"
#include "game/hazards/Ball.h"
#include "game/hazards/BallSpawner.h"
#include "game/hazards/DunkTrigger.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

using test::PhysicsScene;

// Tests the ball launcher, what ends a ball, and the hoop that opens a door, without content files
// for the balls and effects. The templates are made in code: BallTemplate records the time and a
// Ref of each ball it makes, so tests can tell when shots were fired and which balls still live.
// LauncherScene and HoopScene set up the surroundings before the first step, including the name of
// the ball layer and, for the launcher, the shared GameManager. The last test runs whole courses
// for a long time and watches the number of live balls.
constexpr int kBallLayer = 9;

// An effect template made in code: each copy is an empty object of the given name.
class EffectTemplate final : public TemplateSource {
public:
    explicit EffectTemplate(std::string name) : name_(std::move(name)) {}
    const std::string& path() const override { return path_; }
    // A null position or rotation leaves the new object as it was created under its parent. Given
    // ones are applied in world space, after parenting.
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject(name_, parent);
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        return &o;
    }

private:
    std::string name_;
    // Built from name_, which must stay declared above it: members are initialized in the order
    // they are declared. "Burst" gives templates/Burst.json.
    std::string path_ = "templates/" + name_ + ".json";
};

// The ball as a level's template holds it: a sphere with a rigid body on the "Ball" layer and a Ball
// that leaves a "Burst". Notes the game time and the copy of every ball it makes.
class BallTemplate final : public TemplateSource {
public:
    float mass = 1;
    // Off by default, so that a ball in flight keeps its height and speed and both can be checked
    // exactly.
    bool gravity = false;
    // False leaves out the Rigidbody, to test a launcher given a template it cannot fire.
    bool body = true;
    // Mutable because Instantiate is const yet has to record. Both lists grow together, so one
    // index names the same ball in each.
    mutable std::vector<double> times;
    mutable std::vector<Ref<Object>> balls;

    const std::string& path() const override { return path_; }
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject("Ball", parent);
        o.SetLayer(kBallLayer);
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        o.AddComponent<SphereCollider>().radius = 0.25f;
        if (body) {
            Rigidbody& r = o.AddComponent<Rigidbody>();
            r.mass = mass;
            r.useGravity = gravity;
        }
        o.AddComponent<Ball>().particle = Template(std::make_shared<EffectTemplate>("Burst"));
        times.push_back(world.time().time());
        balls.push_back(o);
        return &o;
    }

private:
    std::string path_ = "templates/ball.json";
};

// Objects already marked for destruction may still be visited, so they are left out; otherwise a
// ball that had just ended would count as live.
int CountNamed(World& world, const std::string& name) {
    int n = 0;
    world.ForEachObject([&](Object& o) { n += o.name() == name && !o.IsDestroying(); });
    return n;
}

struct LauncherScene {
    PhysicsScene s;
    AudioSystem audio{s.world, AudioBackendKind::Silent};
    std::shared_ptr<BallTemplate> ball = std::make_shared<BallTemplate>();
    Object& holder = s.world.CreateObject("GameManager");
    Object& launcher = s.world.CreateObject("Launcher");
    BallSpawner& spawner = launcher.AddComponent<BallSpawner>();

    LauncherScene() {
        Layers::SetName(kBallLayer, "Ball");
        // The manager object stays inactive: the launcher reads the clip from its fields, and
        // nothing else of it is needed here.
        holder.SetActive(false);  // its records only
        auto& manager = holder.AddComponent<GameManager>();
        std::vector<float> samples(8000, 0.2f);
        manager.ballSpawnClip = Asset<AudioClip>(AudioClip::Create("launch", samples, 1, 8000), "launch");
        // The launcher finds its sound through this static member, so it has to be set before the
        // first step.
        GameManager::manager = manager;
        launcher.transform().SetPosition(vec3(0, 20, 0));
        launcher.transform().SetEulerAngles(vec3(0, 90, 0));  // forward is +x
        spawner.ballTemplate = Template(ball);
        spawner.particle = Template(std::make_shared<EffectTemplate>("Muzzle"));
    }
    // The static member outlives the scene. It is cleared here, before the members and their world
    // are destroyed, so that the next test does not start with this one's manager.
    ~LauncherScene() { GameManager::manager = nullptr; }
};

struct MassCase {
    float mass;
};

class BallSpawnerMass : public ::testing::TestWithParam<MassCase> {};

// The speed must not depend on the mass. A fixed impulse of 10 would give 200 units per second at
// mass 0.05 and 0.25 at mass 40, so these masses would show the difference.
TEST_P(BallSpawnerMass, FiresAt1And4And7SecondsAtTenUnitsPerSecondAlongItsForward) {
    LauncherScene l;
    l.ball->mass = GetParam().mass;
    // The shots come 1 s after the start and then every 3 s. Stopping at 7.5 s catches the third
    // and stays well short of a fourth at 10 s.
    l.s.RunFor(7.5f, 50);
    ASSERT_EQ(l.ball->times.size(), 3u);
    const double expected[] = {1, 4, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(l.ball->times[i], expected[i], 0.021) << "ball " << i;
        ASSERT_TRUE(l.ball->balls[i]);
        Object& ball = *l.ball->balls[i];
        vec3 v = ball.GetComponent<Rigidbody>()->velocity();
        EXPECT_NEAR(v.x, 10, 1e-3f) << "ball " << i;
        // With x already 10, a length of 10 leaves nothing over for y and z.
        EXPECT_NEAR(glm::length(v), 10, 1e-3f) << "ball " << i;
        EXPECT_NEAR(ball.transform().position().y, 20, 1e-4f);  // left from the launcher's place
    }
    // One muzzle effect per shot, each a child of the launcher.
    std::vector<Transform*> muzzles;
    for (Transform* c : l.launcher.transform().children())
        if (c->object().name() == "Muzzle") muzzles.push_back(c);
    EXPECT_EQ(muzzles.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Masses, BallSpawnerMass, ::testing::Values(MassCase{0.05f}, MassCase{1}, MassCase{40}));

TEST(BallSpawner, BuildsItsLaunchSoundAndPlaysItAtEachShot) {
    LauncherScene l;
    // One step lets the launcher build its source, and is far too early for the first shot at 1 s,
    // so the source must still be silent.
    l.s.Steps(1);
    ASSERT_TRUE(l.spawner.audioSource);
    AudioSource& source = *l.spawner.audioSource;
    EXPECT_EQ(&source.object(), &l.launcher);
    EXPECT_FLOAT_EQ(source.spatialBlend, 1);
    EXPECT_FALSE(source.loop);
    EXPECT_FALSE(source.playOnAwake);
    EXPECT_EQ(source.clip.get(), GameManager::manager->ballSpawnClip.get());
    EXPECT_FALSE(source.isPlaying());
    l.s.RunFor(1, 50);
    EXPECT_TRUE(source.isPlaying());
}

TEST(BallSpawner, FiresNothingWhileTheGameIsPaused) {
    LauncherScene l;
    l.s.Steps(1);
    l.s.world.time().SetTimeScale(0);
    l.s.RunFor(10, 50);
    EXPECT_TRUE(l.ball->times.empty());
    l.s.world.time().SetTimeScale(1);
    // Only 1.1 s of game time follow the pause, enough for the first shot. Exactly one ball shows
    // that the ten paused seconds are not caught up.
    l.s.RunFor(1.1f, 50);
    EXPECT_EQ(l.ball->times.size(), 1u);
}

// Each block has a scene of its own, so the error counts stay apart and the shared manager is
// cleared between them.
TEST(BallSpawner, WithoutATemplateOrItsRigidBodyFiresNothingAndSaysSo) {
    {
        LauncherScene l;
        l.spawner.ballTemplate = Template();
        l.s.RunFor(8, 50);
        EXPECT_EQ(CountNamed(l.s.world, "Muzzle"), 0);
        ASSERT_EQ(l.s.log.errors().size(), 1u);
        EXPECT_NE(l.s.log.errors()[0].find("ballTemplate"), std::string::npos) << l.s.log.errors()[0];
        EXPECT_NE(l.s.log.errors()[0].find("Launcher"), std::string::npos) << l.s.log.errors()[0];
    }
    {
        LauncherScene l;
        l.ball->body = false;
        l.s.RunFor(8, 50);
        // Over 8 s a working launcher would fire three times. The single copy shows that it gives
        // up after the first failure, and the counts below that it removes the copy and makes no
        // muzzle effect.
        EXPECT_EQ(l.ball->times.size(), 1u);  // the one copy that showed the fault
        EXPECT_EQ(CountNamed(l.s.world, "Ball"), 0);
        EXPECT_EQ(CountNamed(l.s.world, "Muzzle"), 0);
        ASSERT_EQ(l.s.log.errors().size(), 1u);
        EXPECT_NE(l.s.log.errors()[0].find("Rigidbody"), std::string::npos) << l.s.log.errors()[0];
    }
}

struct StrikeCase {
    const char* tag;
    bool ends;
};

class BallStrike : public ::testing::TestWithParam<StrikeCase> {};

TEST_P(BallStrike, EndsOnAWallOrThePlayerAndBouncesOffAnythingElse) {
    PhysicsScene s;
    // One unit wide around x = 5, so its near face is at 4.5 and a ball of radius 0.25 touches it
    // with its centre at 4.25.
    Object& target = s.Box("Target", vec3(5, 1, 0), vec3(1, 4, 4));
    target.SetTag(GetParam().tag);
    BallTemplate shape;
    Object& ball = *shape.Instantiate(s.world, nullptr, nullptr, nullptr);
    ball.transform().SetPosition(vec3(0, 1, 0));
    Ref<Object> alive = ball;
    Rigidbody& body = *ball.GetComponent<Rigidbody>();
    body.SetVelocity(vec3(10, 0, 0));
    vec3 last{0};
    // At 10 units per second the ball needs about 0.43 s, or 22 steps, to reach the target. The
    // rest of the 50 leave time to see it come back.
    for (int i = 0; i < 50 && alive; ++i) {
        // Noted before each step, since a strike destroys the ball within the step. It can lag the
        // strike by one step's travel, 0.2 units, which the 0.25 allowed below covers.
        last = alive->transform().position();
        s.Steps(1);
    }
    Object* burst = s.world.FindPath("/Burst");
    if (GetParam().ends) {
        EXPECT_FALSE(alive);
        ASSERT_NE(burst, nullptr);
        EXPECT_NEAR(burst->transform().position().x, last.x, 0.25f);  // where the ball was at the strike
        EXPECT_LT(burst->transform().position().x, 4.5f);
        // The burst is left upright, whatever way the ball was turned. The absolute value accepts
        // either sign of the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(burst->transform().rotation(), kIdentity)), 1, 1e-6f);
        EXPECT_EQ(CountNamed(s.world, "Burst"), 1);
    } else {
        ASSERT_TRUE(alive);
        EXPECT_EQ(burst, nullptr);
        EXPECT_LT(alive->GetComponent<Rigidbody>()->velocity().x, 0);  // on its way back
        EXPECT_LT(alive->transform().position().x, 4.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, BallStrike,
                         ::testing::Values(StrikeCase{"Wall", true}, StrikeCase{"Player", true},
                                           StrikeCase{"Untagged", false}, StrikeCase{"Bot", false}));

// Both states play the same clip without curves, so nothing moves and the name of the current
// state is the only sign that the hoop has acted.
constexpr const char* kSlideController = R"({"format": "keyway-animator/1",
  "clips": {"Still": {"loop": true, "length": 1, "curves": []}},
  "defaultState": "Shut",
  "states": [{"name": "Shut", "motion": "Still"}, {"name": "slideOpen", "motion": "Still"}]})";

struct HoopScene {
    PhysicsScene s;
    test::TempContent temp;
    AudioSystem audio{s.world, AudioBackendKind::Silent};
    Object& hoop = s.Trigger("Hoop", vec3(0, 1, 0), vec3(2, 2, 2));
    Object& door = s.world.CreateObject("SlideDoor");
    Animator& animator = door.AddComponent<Animator>();
    DunkTrigger& dunk = hoop.AddComponent<DunkTrigger>();
    // Starts at x = -5, outside the volume, which reaches only to x = -1.
    Object& thing = s.Box("Thing", vec3(-5, 1, 0), vec3(0.5f));

    HoopScene() {
        Layers::SetName(kBallLayer, "Ball");
        std::string error;
        auto controller =
            AnimatorController::LoadAsset(temp.Write("animators/slide.json", kSlideController).string(), error);
        EXPECT_NE(controller, nullptr) << error;
        animator.SetController(controller);
        dunk.slideDoor = animator;
        AudioSource& sound = hoop.AddComponent<AudioSource>();
        sound.playOnAwake = false;
        std::vector<float> samples(8000, 0.2f);
        sound.clip = Asset<AudioClip>(AudioClip::Create("hoop", samples, 1, 8000), "hoop");
        dunk.audioSource = sound;
        thing.AddComponent<Rigidbody>().isKinematic = true;
    }
    bool Open() const { return animator.GetCurrentStateInfo(0).IsName("slideOpen"); }
    // The step after the move is what lets the physics report the entry. The thing then stays
    // inside, so another entry needs Leave first.
    void PassThrough() {
        thing.transform().SetPosition(vec3(0, 1, 0));
        s.Steps(1);
    }
    void Leave() {
        thing.transform().SetPosition(vec3(-5, 1, 0));
        s.Steps(1);
    }
};

struct HoopCase {
    int layer;
    const char* tag;
    bool opens;
};

// Layer and tag are varied apart: the ball layer opens whatever the tag, and the tag "Ball" on
// layer 0 does not.
class HoopEntry : public ::testing::TestWithParam<HoopCase> {};

TEST_P(HoopEntry, OpensForAnythingOnTheBallLayerWhateverItIs) {
    HoopScene h;
    h.thing.SetLayer(GetParam().layer);
    h.thing.SetTag(GetParam().tag);
    h.s.Steps(2);
    ASSERT_FALSE(h.Open());
    h.PassThrough();
    EXPECT_EQ(h.Open(), GetParam().opens);
    EXPECT_EQ(h.dunk.audioSource->isPlaying(), GetParam().opens);
    // Unlike a strike on a wall, passing the hoop must not destroy what passes.
    EXPECT_NE(h.s.world.FindPath("/Thing"), nullptr);  // left to fly on
}

INSTANTIATE_TEST_SUITE_P(Layers, HoopEntry,
                         ::testing::Values(HoopCase{kBallLayer, "Untagged", true},  // a box moved to that layer
                                           HoopCase{kBallLayer, "Player", true}, HoopCase{0, "Ball", false},
                                           HoopCase{8, "Untagged", false}));

TEST(DunkTrigger, EveryEntryRepeatsTheStateAndTheSound) {
    HoopScene h;
    h.thing.SetLayer(kBallLayer);
    h.PassThrough();
    ASSERT_TRUE(h.Open());
    h.Leave();
    // Door and sound are put back by hand, and a step lets the change of state take effect.
    // Without this the checks after the second entry would pass on what the first one left behind.
    h.animator.Play("Shut");
    h.dunk.audioSource->Stop();
    h.s.Steps(1);
    ASSERT_FALSE(h.Open());
    h.PassThrough();
    EXPECT_TRUE(h.Open());
    EXPECT_TRUE(h.dunk.audioSource->isPlaying());
}

// Two entries with a single error show that the missing door is reported once and not per entry.
// The reference is cleared before the first step, so the hoop never sees a door.
TEST(DunkTrigger, WithoutItsDoorSaysSoOnceAndGoesOn) {
    HoopScene h;
    h.dunk.slideDoor = nullptr;
    h.thing.SetLayer(kBallLayer);
    h.PassThrough();
    h.Leave();
    h.PassThrough();
    ASSERT_EQ(h.s.log.errors().size(), 1u);
    EXPECT_NE(h.s.log.errors()[0].find("slideDoor"), std::string::npos) << h.s.log.errors()[0];
    EXPECT_NE(h.s.log.errors()[0].find("Hoop"), std::string::npos) << h.s.log.errors()[0];
}

// A course as levels with a launcher build it: a floor, walls tagged "Wall" on three sides, an open
// side the balls can roll off, and a slab tagged "Wall" under the course that ends whatever falls.
TEST(BallCourse, AWalledCourseWithASlabBelowKeepsTheBallsBoundedOverALongRun) {
    PhysicsScene s;
    AudioSystem audio{s.world, AudioBackendKind::Silent};
    s.Box("Floor", vec3(0, -0.5f, 0), vec3(20, 1, 20));
    for (Object* wall : {&s.Box("WallEast", vec3(10.5f, 2, 0), vec3(1, 4, 22)),
                         &s.Box("WallNorth", vec3(0, 2, 10.5f), vec3(22, 4, 1)),
                         &s.Box("WallSouth", vec3(0, 2, -10.5f), vec3(22, 4, 1))})
        wall->SetTag("Wall");
    // Wide enough, at 400 units, to catch balls that roll off far from the course. Its top is at
    // -19.5, so they fall for a while before they end.
    s.Box("KillSlab", vec3(0, -20, 0), vec3(400, 1, 400)).SetTag("Wall");

    // Both launchers share this template, so its list of times counts the shots of both.
    auto ball = std::make_shared<BallTemplate>();
    ball->gravity = true;
    ball->mass = 2;
    // One launcher shoots at a wall, one out over the open west side.
    for (float yaw : {90.0f, -90.0f}) {
        Object& o = s.world.CreateObject("Launcher");
        o.transform().SetPosition(vec3(0, 0.5f, yaw > 0 ? 3.0f : -3.0f));
        o.transform().SetEulerAngles(vec3(0, yaw, 0));
        auto& spawner = o.AddComponent<BallSpawner>();
        spawner.ballTemplate = Template(ball);
        spawner.waitTime = 2;
    }
    int most = 0;
    const int frames = 50 * 600;  // ten minutes of game time
    for (int i = 0; i < frames; ++i) {
        s.Steps(1);
        // Taken after every step, so a pile-up that clears before the end is noticed too.
        most = std::max(most, CountNamed(s.world, "Ball"));
    }
    // Ten minutes at one shot every 2 s make about 300 shots for each launcher, 600 together; 590
    // leaves room for the start.
    EXPECT_GE(ball->times.size(), 590u);  // both kept firing
    // A ball shot at the wall lasts about a second, and one that rolls off the edge a few seconds
    // because of its fall. With a new ball from each launcher every 2 s, only a few can be alive
    // together.
    EXPECT_LE(most, 4);
    EXPECT_LE(CountNamed(s.world, "Ball"), 4);
}

}  // namespace
}  // namespace kw
