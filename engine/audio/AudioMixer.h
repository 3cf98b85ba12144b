#pragma once
// The audio mixer: a tree of groups that sources send their sound through, and exposed decibel
// parameters that turn groups up or down at run time. It is loaded from a mixer file:
//
//   {
//     "format": "keyway-mixer/1",
//     "groups": [
//       {"name": "Master"},
//       {"name": "SFX", "parent": "Master"},
//       {"name": "SFXUI", "parent": "Master"},
//       {"name": "Music", "parent": "Master", "volume": -3}
//     ],
//     "parameters": [
//       {"name": "SFXVolume", "group": "SFX"},
//       {"name": "MusicVolume", "group": "Music", "value": 0}
//     ]
//   }
//
// - "groups": the first group is the root and has no "parent"; every other group names a parent
//   listed before it, so the groups always form one tree. Names are unique. "volume" is the group's
//   own level in decibels (default 0).
// - "parameters": each exposed parameter drives the level of one group, in decibels, starting at
//   "value" (default 0). Names are unique. Values are kept within -80..+20 dB.
// - A group's level is its "volume" plus the values of the parameters on it; its gain is
//   10^(level / 20), or 0 (silent) at -80 dB and below. What a source in a group hears is the
//   product of the gains of that group and every group above it.
// - Unknown keys, a missing or repeated name, a parent or group that does not exist, and values of
//   the wrong type are errors naming the file and the key ("groups[2].parent").
//
// Scene fields name a group as "FILE#GROUP" ("audio/main.mixer.json#SFX"; the file alone means the
// root group) and a mixer as "FILE". Every reference to one file shares one mixer while any of
// them is alive, so a parameter set through one is heard through all.
//
// The mixer is an asset, and assets are shared and read-only; the parameter values are the one
// piece of live state it carries, so SetFloat works through any handle.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Value.h"

namespace kw {

class AudioMixer;

class AudioMixerGroup {
public:
    static constexpr const char* kAssetName = "audio mixer group";
    // "FILE#GROUP" or "FILE" (the root group); nullptr with the reason in error.
    static std::shared_ptr<const AudioMixerGroup> LoadAsset(const std::string& file, std::string& error);

    const std::string& name() const { return name_; }
    const AudioMixer* audioMixer() const { return mixer_; }
    const AudioMixerGroup* parent() const;
    // The group's own level from the file, in decibels.
    float volume() const { return volume_; }
    // The linear gain of this group and every group above it, with the parameters as they are now.
    float gain() const;

private:
    friend class AudioMixer;
    std::string name_;
    const AudioMixer* mixer_ = nullptr;
    int parent_ = -1;
    float volume_ = 0;
    std::vector<int> parameters_;  // indices of the parameters that drive this group
};

class AudioMixer {
public:
    static constexpr const char* kAssetName = "audio mixer";
    static constexpr float kSilentDecibels = -80;
    static constexpr float kMaxDecibels = 20;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A mixer file, shared with every other reference to the same file; nullptr with the reason
    // (file and key) in error.
    static std::shared_ptr<const AudioMixer> LoadAsset(const std::string& file, std::string& error);
    // A mixer from parsed JSON, not shared with anything; file names it in errors.
    static std::shared_ptr<const AudioMixer> FromJson(const Json& json, const std::string& file, std::string& error);

    const std::string& file() const { return file_; }

    // Sets an exposed parameter, kept within -80..+20 dB. An unknown name (or a value that is not a
    // number) changes nothing, returns false and is logged once per name.
    bool SetFloat(std::string_view name, float decibels) const;
    // The parameter's value in decibels; false when the mixer has no such parameter.
    bool GetFloat(std::string_view name, float& decibels) const;
    // The same, 0 for an unknown name (logged once).
    float GetFloat(std::string_view name) const;
    // Puts a parameter back to its value from the file; false for an unknown name.
    bool ClearFloat(std::string_view name) const;
    bool HasParameter(std::string_view name) const { return FindParameter(name) >= 0; }

    // Groups in file order; the first is the root.
    std::span<const AudioMixerGroup> groups() const { return groups_; }
    const AudioMixerGroup& master() const { return groups_.front(); }
    const AudioMixerGroup* FindGroup(std::string_view name) const;

    // Linear gain of a level in decibels: 10^(dB/20), 0 at -80 dB and below.
    static float DecibelsToGain(float decibels);

private:
    friend class AudioMixerGroup;
    AudioMixer() = default;
    struct Parameter {
        std::string name;
        int group = 0;
        float initial = 0;
    };
    int FindParameter(std::string_view name) const;
    void Complain(std::string_view name, const char* what) const;
    bool Parse(const Json& json, std::string& error);

    std::string file_;
    std::vector<AudioMixerGroup> groups_;
    std::vector<Parameter> parameters_;
    mutable std::vector<float> values_;
    mutable std::vector<std::string> complainedAbout_;
};

}  // namespace kw
