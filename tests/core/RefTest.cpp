// Checked weak references: alive until the end-of-frame flush, then dead and never dangling.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::RunFrame;

// Takes references to objects and components in a real World, destroys what they point at, and
// checks what the references say before and after. World::Destroy only marks its target, which
// stays reachable through a Ref until RunFrame flushes it, so most checks come in pairs around
// that call. RefWatcher runs callbacks supplied by a test inside the frame, which allows a look
// between marking and flushing. DeadMessage turns the exception from using a dead or empty
// reference into text to compare.
class RefTarget : public Behaviour {
public:
    KW_COMPONENT(RefTarget, Behaviour)
    int value = 7;
};

// A derived component, needed to check that a Ref converts to a Ref of its base types and still
// equals the same object.
class RefTargetKind : public RefTarget {
public:
    KW_COMPONENT(RefTargetKind, RefTarget)
};

// Looks at a reference during LateUpdate, after whatever Update did to its target.
class RefWatcher : public Behaviour {
public:
    KW_COMPONENT(RefWatcher, Behaviour)
    std::function<void()> onLateUpdate, onUpdate;
    // Calling an empty std::function throws, so the check lets a test leave a callback unset or
    // clear it with nullptr.
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

// The message of the DeadReference that f raises, or "" when it raises none.
std::string DeadMessage(const std::function<void()>& f) {
    // Only DeadReference is turned into text; another exception passes through and fails the test.
    try {
        f();
    } catch (const DeadReference& e) {
        return e.what();
    }
    return "";
}

TEST(CoreRef, AliveUntilTheEndOfTheFrameThenDead) {
    World world;
    RefWatcher& watcher = world.CreateObject("Watcher").AddComponent<RefWatcher>();
    Object& root = world.CreateObject("Root");
    Object& door = world.CreateObject("Door", &root.transform());
    RefTarget& target = door.AddComponent<RefTarget>();
    Ref<Object> object = door;
    Ref<Transform> transform = door.transform();
    Ref<RefTarget> component = target;

    bool checked = false;
    // Destroying in Update leaves the door marked but not yet flushed when LateUpdate runs in the
    // same frame.
    watcher.onUpdate = [&] { world.Destroy(door); };
    watcher.onLateUpdate = [&] {
        checked = true;
        EXPECT_TRUE(object);
        EXPECT_TRUE(transform);
        EXPECT_TRUE(component);
        EXPECT_TRUE(object->IsDestroying());
        EXPECT_EQ(component->value, 7);
        // Lookup already skips a marked component, although the references above still reach it.
        EXPECT_EQ(door.GetComponent<RefTarget>(), nullptr);
        // The door is gone after this frame, so the callback that destroys it must not run again.
        // Clearing it here is sound because a different callback is running.
        watcher.onUpdate = nullptr;
    };
    RunFrame(world);
    // Without this, a callback that never ran would let the test pass with its checks skipped.
    ASSERT_TRUE(checked);
    watcher.onLateUpdate = nullptr;

    EXPECT_FALSE(object);
    EXPECT_FALSE(transform);
    EXPECT_FALSE(component);
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(component.Get(), nullptr);
    EXPECT_TRUE(object == nullptr);
    // The message names what the reference pointed at, as it was named while alive.
    EXPECT_EQ(DeadMessage([&] { (void)object->name(); }), "reference to destroyed object /Root/Door");
    EXPECT_EQ(DeadMessage([&] { (void)transform->position(); }), "reference to destroyed Transform on /Root/Door");
    EXPECT_EQ(DeadMessage([&] { (void)component->value; }), "reference to destroyed RefTarget on /Root/Door");
    EXPECT_EQ(DeadMessage([&] { (void)*object; }), "reference to destroyed object /Root/Door");
}

TEST(CoreRef, AChildDiesWithItsParentAndIsNamedByItsFullPath) {
    World world;
    Object& root = world.CreateObject("Level");
    Object& shelf = world.CreateObject("Shelf", &root.transform());
    Object& book = world.CreateObject("Book", &shelf.transform());
    Ref<Object> bookRef = book;
    Ref<RefTarget> mark = book.AddComponent<RefTarget>();
    // Only the root is destroyed. The expected messages still hold the whole path, though both
    // parents die in the same flush.
    world.Destroy(root);
    RunFrame(world);
    EXPECT_FALSE(bookRef);
    EXPECT_EQ(DeadMessage([&] { (void)bookRef->name(); }), "reference to destroyed object /Level/Shelf/Book");
    EXPECT_EQ(DeadMessage([&] { (void)mark->value; }), "reference to destroyed RefTarget on /Level/Shelf/Book");
}

TEST(CoreRef, DestroyingAComponentLeavesItsObject) {
    World world;
    Object& o = world.CreateObject("Lamp");
    RefTarget& first = o.AddComponent<RefTarget>();
    RefTarget& second = o.AddComponent<RefTarget>();
    Ref<Object> object = o;
    Ref<RefTarget> a = first, b = second;
    world.Destroy(first);
    EXPECT_TRUE(a);
    EXPECT_EQ(o.GetComponent<RefTarget>(), &second) << "a destroyed component is no longer found";
    RunFrame(world);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(object);
    // Only the second RefTarget is left; the list does not count the transform.
    EXPECT_EQ(o.components().size(), 1u);
    EXPECT_EQ(DeadMessage([&] { (void)a->value; }), "reference to destroyed RefTarget on /Lamp");
}

TEST(CoreRef, AReusedSlotDoesNotBringAReferenceBack) {
    World world;
    Object& first = world.CreateObject("First");
    Ref<Object> old = first;
    world.Destroy(first);
    RunFrame(world);
    // New objects take the freed slots; the old reference stays dead and keeps its name.
    std::vector<Ref<Object>> fresh;
    for (int i = 0; i < 8; ++i) fresh.emplace_back(world.CreateObject("New" + std::to_string(i)));
    EXPECT_FALSE(old);
    EXPECT_EQ(old.Get(), nullptr);
    EXPECT_EQ(DeadMessage([&] { (void)old->name(); }), "reference to destroyed object /First");
    for (const auto& r : fresh) EXPECT_TRUE(r);
    // Even if the new object sits in the same slot, the dead reference must not compare equal to
    // it.
    EXPECT_FALSE(old == fresh[0]);
}

TEST(CoreRef, EmptyReferences) {
    Ref<Object> empty;
    Ref<RefTarget> null = nullptr;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(null);
    EXPECT_TRUE(empty == nullptr);
    // A reference that never pointed at anything has its own message, distinct from that of a
    // destroyed target.
    EXPECT_EQ(DeadMessage([&] { (void)empty->name(); }), "reference is empty");
    EXPECT_EQ(DeadMessage([&] { (void)null.Checked(); }), "reference is empty");
}

TEST(CoreRef, ConversionAndEquality) {
    World world;
    Object& o = world.CreateObject("O");
    RefTargetKind& kind = o.AddComponent<RefTargetKind>();
    Ref<RefTargetKind> derived = kind;
    Ref<RefTarget> base = derived;
    Ref<Behaviour> behaviour = base;
    EXPECT_TRUE(behaviour);
    EXPECT_EQ(behaviour.Get(), static_cast<Behaviour*>(&kind));
    EXPECT_TRUE(base == Ref<RefTarget>(kind));
    EXPECT_TRUE(base == &kind);
    Ref<RefTarget> other = o.AddComponent<RefTarget>();
    // Two live components on one object are different targets, which makes the equality after
    // their death below meaningful.
    EXPECT_FALSE(base == other);
    world.Destroy(o);
    RunFrame(world);
    EXPECT_TRUE(base == other) << "dead references are all alike";
    EXPECT_FALSE(behaviour);
}

TEST(CoreRef, UnloadingASceneKillsItsReferencesAtOnce) {
    World world;
    int scene = world.CreateScene("", -1);
    world.SetActiveScene(scene);
    Ref<Object> inScene = world.CreateObject("Gone");
    world.SetActiveScene(1);
    Ref<Object> elsewhere = world.CreateObject("Stays");
    // No frame runs after this: unlike Destroy, unloading kills the references before it returns.
    // The object made in scene 1 has to survive.
    world.UnloadScene(scene);
    EXPECT_FALSE(inScene);
    EXPECT_TRUE(elsewhere);
}

}  // namespace
}  // namespace kw
