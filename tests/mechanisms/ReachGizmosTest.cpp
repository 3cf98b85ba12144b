// The reach overlay draws one wire sphere per enabled device, of its reach around its reference
// point, and forgets last frame's lines.
#include "game/mechanisms/ReachGizmos.h"

#include "engine/render/DebugLines.h"
#include "game/mechanisms/Lever.h"
#include "game/mechanisms/Scoffolding.h"
#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// Checks what DrawReachSpheres leaves in a DebugLines buffer for a world holding a lever and a
// scaffold. The test gives the two devices different places and radii, draws, and measures each
// vertex against the sphere it should lie on. It then switches one device off and draws again into
// the same buffer.
class GizmoWorld : public MechanismWorld {};

TEST_F(GizmoWorld, EachEnabledDeviceGetsAWireSphereOfItsReach) {
    Object& leverObject = world.CreateObject("Lever");
    leverObject.transform().SetPosition(vec3(2, 0, 0));
    auto& lever = leverObject.AddComponent<Lever>();
    lever.UserDistance = 1.5f;
    Object& scaffoldObject = world.CreateObject("Scaffold");
    Object& handle = world.CreateObject("Handle", &scaffoldObject.transform());
    handle.transform().SetPosition(vec3(-3, 1, 4));  // the scaffold's reference point
    auto& scaffold = scaffoldObject.AddComponent<Scoffolding>();
    scaffold.t_Lever1 = handle.transform();
    scaffold.UserDistance = 0.75f;

    DebugLines lines(world);
    lines.Line(vec3(0), vec3(1), Color{});  // last frame's
    DrawReachSpheres(world, lines);
    // A sphere is three circles of kCircleSegments lines, with two vertices per line. Had the line
    // added above survived, the count checked next would be two higher.
    const size_t perSphere = 3 * DebugLines::kCircleSegments * 2;
    ASSERT_EQ(lines.vertices().size(), 2 * perSphere);
    struct Sphere {
        vec3 centre;
        float radius;
    };
    const Sphere spheres[] = {{vec3(2, 0, 0), 1.5f}, {vec3(-3, 1, 4), 0.75f}};
    for (size_t i = 0; i < lines.vertices().size(); ++i) {
        // Integer division picks the sphere, so the table must list the devices in drawing order,
        // lever first.
        const Sphere& s = spheres[i / perSphere];
        EXPECT_NEAR(glm::distance(lines.vertices()[i].position, s.centre), s.radius, 1e-4f) << i;
        EXPECT_EQ(lines.vertices()[i].color, kReachColor);
    }

    scaffoldObject.SetActive(false);
    DrawReachSpheres(world, lines);
    EXPECT_EQ(lines.vertices().size(), perSphere);
    EXPECT_EQ(DebugLines::Of(world), &lines);
}

}  // namespace
}  // namespace kw::mechanismstest
