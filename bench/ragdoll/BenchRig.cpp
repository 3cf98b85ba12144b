/*
 * Writes a scratch content folder for a ragdoll: a copied project file, an animator controller and
 * one template scene. A table of parts is walked once for the skeleton's bones and once for the
 * jointed bodies, and path strings built from the part names tie the two halves together. A
 * renamed part therefore needs the same new name in the animator's curves. The constructor does
 * all the writing and the destructor deletes the folder, so the object has to outlive whatever
 * still reads the files.
 */
#include "bench/ragdoll/BenchRig.h"

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace kw::bench {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One jointed body. The parent is a name, not a row index, because the left arm's rows come before
// the chest they hang on. The pelvis has no row; the constructor builds it by hand as the root.
struct Part {
    const char* name;
    const char* parent;  // the body it is jointed to
    json position;       // of the body, in the rig's space
    json collider;
    // The fifteen rows add up to 52, and the pelvis brings 10 more, 62 in all.
    float mass;
    // Position plus anchor is where the joint sits: the left foot's 0.03 + 0.03 gives y 0.06,
    // which is the bottom of the lower leg's capsule (0.27 - 0.42 / 2).
    json anchor;  // in the body's space, toward its parent
    float xLow, xHigh, y, z;  // joint limits, degrees
};

json Box(float x, float y, float z) { return {{"type", "BoxCollider"}, {"size", {x, y, z}}}; }
// The height includes both round caps, so the upper leg's 0.45 with radius 0.07 leaves a straight
// middle of 0.31.
json Capsule(float radius, float height, const char* direction) {
    return {{"type", "CapsuleCollider"}, {"radius", radius}, {"height", height}, {"direction", direction}};
}

// In ragdollParts order: 0 the spine, 1-6 the legs, 7-14 the arms, head and chest (11).
const Part kParts[] = {
    {"Spine", "Pelvis", {0, 1.2, 0}, Box(0.28f, 0.2f, 0.18f), 8, {0, -0.1, 0}, -20, 20, 15, 15},
    {"UpperLegL", "Pelvis", {-0.1, 0.7, 0}, Capsule(0.07f, 0.45f, "Y"), 6, {0, 0.22, 0}, -90, 30, 20, 30},
    {"LowerLegL", "UpperLegL", {-0.1, 0.27, 0}, Capsule(0.06f, 0.42f, "Y"), 4, {0, 0.21, 0}, 0, 120, 3, 3},
    {"FootL", "LowerLegL", {-0.1, 0.03, 0.05}, Box(0.1f, 0.06f, 0.22f), 1, {0, 0.03, -0.05}, -30, 30, 5, 10},
    {"UpperLegR", "Pelvis", {0.1, 0.7, 0}, Capsule(0.07f, 0.45f, "Y"), 6, {0, 0.22, 0}, -90, 30, 20, 30},
    {"LowerLegR", "UpperLegR", {0.1, 0.27, 0}, Capsule(0.06f, 0.42f, "Y"), 4, {0, 0.21, 0}, 0, 120, 3, 3},
    {"FootR", "LowerLegR", {0.1, 0.03, 0.05}, Box(0.1f, 0.06f, 0.22f), 1, {0, 0.03, -0.05}, -30, 30, 5, 10},
    {"UpperArmL", "Chest", {-0.34, 1.48, 0}, Capsule(0.05f, 0.3f, "X"), 2, {0.15, 0, 0}, -60, 60, 80, 80},
    {"LowerArmL", "UpperArmL", {-0.62, 1.48, 0}, Capsule(0.045f, 0.27f, "X"), 1.5f, {0.13, 0, 0}, -5, 5, 80, 5},
    {"HandL", "LowerArmL", {-0.81, 1.48, 0}, Box(0.09f, 0.04f, 0.08f), 0.5f, {0.045, 0, 0}, -30, 30, 30, 30},
    {"Head", "Chest", {0, 1.68, 0}, json{{"type", "SphereCollider"}, {"radius", 0.11}}, 4, {0, -0.11, 0}, -40, 40, 30,
     40},
    {"Chest", "Spine", {0, 1.42, 0}, Box(0.34f, 0.24f, 0.2f), 10, {0, -0.12, 0}, -20, 20, 15, 15},
    {"UpperArmR", "Chest", {0.34, 1.48, 0}, Capsule(0.05f, 0.3f, "X"), 2, {-0.15, 0, 0}, -60, 60, 80, 80},
    {"LowerArmR", "UpperArmR", {0.62, 1.48, 0}, Capsule(0.045f, 0.27f, "X"), 1.5f, {-0.13, 0, 0}, -5, 5, 80, 5},
    {"HandR", "LowerArmR", {0.81, 1.48, 0}, Box(0.09f, 0.04f, 0.08f), 0.5f, {-0.045, 0, 0}, -30, 30, 30, 30},
};

// The bodies get their layer by name, while the ground check needs a bit mask made from this index
// (1 << 8 = 256). Both have to mean the same layer.
constexpr int kPlayerLayer = 8;

json Object(const std::string& name, json position, json components, json children = json::array()) {
    return {{"name", name}, {"position", position}, {"components", components}, {"children", children}};
}

// X carries separate low and high bounds; Y and Z give one maximum that holds to both sides, so 15
// means -15 to 15.
json Limited(const Part& p) {
    return {{"angularXMotion", "Limited"},
            {"angularYMotion", "Limited"},
            {"angularZMotion", "Limited"},
            {"lowAngularXLimit", {{"min", p.xLow}}},
            {"highAngularXLimit", {{"max", p.xHigh}}},
            {"angularYLimit", {{"max", p.y}}},
            {"angularZLimit", {{"max", p.z}}}};
}

// The skeleton's bones sit where the bodies do, flat under the skeleton (their local rotations are
// what the animation controllers read).
json Skeleton() {
    json bones = json::array({Object("Pelvis", {0, 1.0, 0}, json::array())});
    for (const Part& p : kParts) bones.push_back(Object(p.name, p.position, json::array()));
    json animator = {{"type", "Animator"}, {"controller", "animators/bench-ragdoll.json"}};
    return Object("Skeleton", {0, 0, 0}, {animator}, bones);
}

// Each curve ends on the value it starts with, so the two-second loop has no jump. The paths are
// bone names directly under the object that carries the Animator, and the arms turn by opposite
// signs to mirror each other.
const char* kController = R"({"format": "keyway-animator/1",
  "clips": {"Stand": {"loop": true, "length": 2, "curves": [
    {"path": "Spine", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [4, 0, 0]], [2, [0, 0, 0]]]},
    {"path": "Chest", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [-3, 0, 0]], [2, [0, 0, 0]]]},
    {"path": "UpperArmL", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 6]], [2, [0, 0, 0]]]},
    {"path": "UpperArmR", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, -6]], [2, [0, 0, 0]]]}]}},
  "states": [{"name": "Stand", "motion": "Stand"}]})";

}  // namespace

BenchRig::BenchRig(const fs::path& content) : dir(fs::temp_directory_path() / "keyway-ragdoll-bench-rig") {
    // The folders come first because an ofstream does not create missing ones.
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "animators");
    // Without overwrite_existing the copy would throw when a project file is left from an earlier
    // run.
    fs::copy_file(content / "project.json", dir / "project.json", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "animators" / "bench-ragdoll.json") << kController;

    // The pelvis joint names no connected body, so it acts against the world. Its free linear axes
    // let the ragdoll travel while the slerp drive works on its rotation only.
    json rootJoint = {{"type", "ConfigurableJoint"},
                      {"xMotion", "Free"},
                      {"yMotion", "Free"},
                      {"zMotion", "Free"},
                      {"slerpDrive", {{"positionSpring", 15000}, {"positionDamper", 2000}}}};
    json bodies = json::array({Object("Pelvis", {0, 1.0, 0},
                                      {Box(0.3f, 0.2f, 0.2f), {{"type", "Rigidbody"}, {"mass", 10}}, rootJoint})});
    bodies[0]["tag"] = "Player";
    json parts = json::array();
    for (const Part& p : kParts) {
        json joint = {{"type", "ConfigurableJoint"},
                      {"connectedBody", std::string("#ragdoll/Ragdoll/") + p.parent},
                      {"anchor", p.anchor}};
        // Merges the limit keys into the joint and leaves its connected body and anchor as they
        // are.
        joint.update(Limited(p));
        json follow = {{"type", "AnimationController"},
                       {"thisJoint", std::string("#ragdoll/Ragdoll/") + p.name},
                       {"animationTarget", std::string("#ragdoll/Skeleton/") + p.name}};
        bodies.push_back(Object(p.name, p.position, {p.collider, {{"type", "Rigidbody"}, {"mass", p.mass}}, joint, follow}));
        parts.push_back(std::string("#ragdoll/Ragdoll/") + p.name);
    }
    // Runs after the loop so that the pelvis and the fifteen parts all get the layer, and before
    // the bodies are copied into the root object below.
    for (json& b : bodies) b["layer"] = "Player";
    json controller = {{"type", "PlayerController"},
                       {"animatorPlayer", "#ragdoll/Skeleton"},
                       {"ragdollPlayer", "#ragdoll/Ragdoll/Pelvis"},
                       {"ragdollParts", parts},
                       {"ignoreGroundCheckOn", 1 << kPlayerLayer}};
    json root = Object("RagdollPlayer", {0, 0, 0}, {controller}, {Skeleton(), Object("Ragdoll", {0, 0, 0}, json::array(), bodies)});
    // The "#ragdoll/" paths above start with this id, so changing one means changing the other.
    root["id"] = "ragdoll";
    json doc = {{"format", "keyway-scene/1"}, {"objects", {root}}};
    std::ofstream(dir / "templates" / "bench-ragdoll.json") << doc.dump(1);
}

BenchRig::~BenchRig() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the program.
    fs::remove_all(dir, ignored);
}

}  // namespace kw::bench
