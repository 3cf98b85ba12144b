#pragma once
// The fuzz targets: each reads one input the way the game reads that kind of file and must neither
// crash, leak nor hang on any bytes. The libFuzzer programs (FuzzMain.cpp) and the regression test
// (tests/fuzz/) call the same entry functions.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kw::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

int FuzzScene(const uint8_t* data, size_t size);          // a scene file, and the same bytes as a template
int FuzzBuildList(const uint8_t* data, size_t size);      // content/builds/NAME.json
int FuzzSettings(const uint8_t* data, size_t size);       // the settings file, loaded and saved
int FuzzInputTimeline(const uint8_t* data, size_t size);  // an input timeline
int FuzzMesh(const uint8_t* data, size_t size);           // keyway-mesh/1
int FuzzMaterial(const uint8_t* data, size_t size);       // keyway-material/1
int FuzzAnimator(const uint8_t* data, size_t size);       // an animator controller (or override controller)
int FuzzClip(const uint8_t* data, size_t size);           // keyway-clip/1
int FuzzMixer(const uint8_t* data, size_t size);          // keyway-mixer/1
int FuzzPng(const uint8_t* data, size_t size);            // a UI sprite picture
int FuzzFont(const uint8_t* data, size_t size);           // a TrueType face baked into an atlas
int FuzzSound(const uint8_t* data, size_t size);          // a WAV or Ogg Vorbis sound

struct Target {
    std::string_view name;  // the program is fuzz_<name>; its regression inputs tests/fuzz-regressions/<name>/
    Entry entry;
};

inline constexpr Target kTargets[] = {
    {"scene", FuzzScene},       {"build_list", FuzzBuildList},
    {"settings", FuzzSettings}, {"input_timeline", FuzzInputTimeline},
    {"mesh", FuzzMesh},         {"material", FuzzMaterial},
    {"animator", FuzzAnimator}, {"clip", FuzzClip},
    {"mixer", FuzzMixer},       {"png", FuzzPng},
    {"font", FuzzFont},         {"sound", FuzzSound},
};

}  // namespace kw::fuzz
