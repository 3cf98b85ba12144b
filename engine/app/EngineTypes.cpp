/*
 * Runs the registration functions of the physics, joint, animation, audio, UI and render types, so
 * that one call covers them all.
 */
#include "engine/app/EngineTypes.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"

namespace kw {

void RegisterEngineTypes() {
    RegisterPhysicsTypes();
    RegisterJointTypes();
    RegisterAnimationTypes();
    RegisterAudioTypes();
    RegisterUiTypes();
    RegisterRenderTypes();
}

}  // namespace kw
