/*
 * Joins the engine modules to a run: the constructor builds them, registers the engine types,
 * hangs their updates on the frame loop's hooks and then hands the audio system its mixer. A mixer
 * that cannot be loaded is reported to the world and does not stop the start-up.
 */
#include "app/EngineModules.h"

#include <filesystem>

#include "engine/app/FrameLoop.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Content.h"

namespace kw {

namespace {
constexpr const char* kMixerFile = "audio/main.mixer.json";
}

std::shared_ptr<const AudioMixer> LoadMainMixer(const Content& content, ContentErrors& errors) {
    std::error_code ec;
    auto file = content.Resolve(kMixerFile);
    // The error_code overload does not throw; a failed check counts as no file, which is no error
    // here.
    if (!file || !std::filesystem::exists(*file, ec)) return nullptr;
    std::string error;
    auto mixer = AudioMixer::LoadAsset(file->string(), error);
    if (!mixer) errors.push_back({kMixerFile, "", "", error});
    return mixer;
}

EngineModules::EngineModules(World& world, FrameLoop& loop, Content& content, bool headless, InputSource* source)
    : input_(loop.input(), source),
      physics_(world),
      events_(world, loop.input()),
      navigation_(world, events_, loop.input()),
      animation_(world),
      audio_(world, headless ? AudioBackendKind::Silent : AudioBackendKind::Auto),
      cameraRig_(world) {
    RegisterEngineTypes();
    // The hooks capture this and world, so both must stay alive and at their addresses for as long
    // as the loop runs frames.
    loop.inputHooks.push_back([this, &world] {
        input_.Update(world.time().unscaledDeltaTime());
        events_.ProcessPointers();
        navigation_.Update();
    });
    loop.fixedStepHooks.push_back([this] { physics_.FixedStep(); });
    loop.animatorHooks.push_back([this] { animation_.Advance(); });
    loop.renderHooks.push_back([this] { cameraRig_.Update(); });
    loop.renderHooks.push_back([&world] { StepParticleSystems(world); });
    loop.renderHooks.push_back([this] { audio_.Update(); });

    ContentErrors errors;
    if (auto mixer = LoadMainMixer(content, errors)) audio_.SetMixer(std::move(mixer));
    for (const ContentError& e : errors) world.ReportContentError(e.ToString());
}

EngineModules::~EngineModules() = default;

}  // namespace kw
