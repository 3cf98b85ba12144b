/*
 * Turns mixer JSON into a tree of groups and answers how loud each group is at the moment. Loading
 * goes through a cache keyed by normalized path, then the parser, which builds groups and
 * parameters in file order and stops at the first error. Groups, parameters and values refer to
 * each other by index, and none are added after parsing, so the indices hold for the mixer's life.
 * Setting a parameter only writes its slot; gain is worked out afresh from those slots on each
 * query, so a change needs no notification.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace kw {

namespace {

constexpr const char* kFormat = "keyway-mixer/1";

// Mixers by file, shared while anyone holds them: a scene's group field, a settings screen's mixer
// field and the audio system's trace all reach the same parameters.
std::mutex gCacheLock;
// Weak pointers let a mixer die with its last user; a later load then reads the file again, so
// parameter changes do not outlive the mixer.
std::map<std::string, std::weak_ptr<const AudioMixer>> gCache;

struct Reader {
    const std::string& file;
    std::string& error;
    bool Fail(const std::string& key, const std::string& message) {
        // Only the first message is kept, so error has to be empty on entry for this failure to be
        // reported. With file "a.json" and key "groups[2].parent" the text starts "a.json: key
        // 'groups[2].parent': ".
        if (error.empty()) error = file + ": " + (key.empty() ? "" : "key '" + key + "': ") + message;
        return false;
    }
    // Walks the keys that are present, so a misspelled optional key such as "volum" is an error
    // instead of silently leaving the default.
    bool Keys(const Json& j, const std::string& where, std::initializer_list<const char*> known) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) {
                std::string all;
                for (const char* k : known) all += (all.empty() ? "" : ", ") + std::string(k);
                return Fail(where.empty() ? it.key() : where + "." + it.key(), "unknown key (known: " + all + ")");
            }
        }
        return true;
    }
    bool Name(const Json& j, const std::string& key, std::string& out) {
        if (!j.is_string() || j.get<std::string>().empty())
            return Fail(key, "expected a non-empty name, got " + DescribeJsonType(j));
        out = j.get<std::string>();
        // AudioMixerGroup::LoadAsset splits "FILE#GROUP" at the last '#', which works only while
        // no group name holds one; the same check covers parameter names.
        if (out.find('#') != std::string::npos) return Fail(key, "a name may not contain '#'");
        return true;
    }
    bool Decibels(const Json& j, const std::string& key, float& out) {
        if (!j.is_number()) return Fail(key, "expected a number of decibels, got " + DescribeJsonType(j));
        double v = j.get<double>();
        if (!std::isfinite(v) || v < AudioMixer::kSilentDecibels || v > AudioMixer::kMaxDecibels)
            return Fail(key, "expected decibels within -80..20");
        out = float(v);
        return true;
    }
};

}  // namespace

// ---------------------------------------------------------------- groups

const AudioMixerGroup* AudioMixerGroup::parent() const {
    return parent_ >= 0 ? &mixer_->groups_[size_t(parent_)] : nullptr;
}

// Decibels add within a group and linear gains multiply up the tree. A group at -6 dB with one
// parameter at -14 has level -20 and gain 0.1; under a root at -20 dB, also 0.1, the result is
// 0.01. The walk stops once the product is 0, since no group above can bring the sound back.
float AudioMixerGroup::gain() const {
    float g = 1;
    for (const AudioMixerGroup* group = this; group && g > 0; group = group->parent()) {
        float level = group->volume_;
        for (int p : group->parameters_) level += mixer_->values_[size_t(p)];
        g *= AudioMixer::DecibelsToGain(level);
    }
    return g;
}

std::shared_ptr<const AudioMixerGroup> AudioMixerGroup::LoadAsset(const std::string& file, std::string& error) {
    // The last '#' counts, and only if no '/' follows: "audio/main.json#SFX" gives file and group,
    // while "take#2/main.json" is all file name and means the root group.
    size_t hash = file.rfind('#');
    if (hash != std::string::npos && file.find('/', hash) != std::string::npos)
        hash = std::string::npos;  // a '#' in a folder name
    std::string mixerFile = hash == std::string::npos ? file : file.substr(0, hash);
    std::string groupName = hash == std::string::npos ? std::string() : file.substr(hash + 1);
    if (hash != std::string::npos && groupName.empty()) {
        error = "a mixer group is named \"FILE#GROUP\"; no group follows '#' in " + file;
        return nullptr;
    }
    auto mixer = AudioMixer::LoadAsset(mixerFile, error);
    if (!mixer) return nullptr;
    const AudioMixerGroup* group = groupName.empty() ? &mixer->master() : mixer->FindGroup(groupName);
    if (!group) {
        std::string all;
        for (const auto& g : mixer->groups()) all += (all.empty() ? "" : ", ") + g.name();
        error = mixerFile + " has no group '" + groupName + "' (its groups: " + all + ")";
        return nullptr;
    }
    // Shares ownership of the mixer, so the group keeps its mixer alive.
    return std::shared_ptr<const AudioMixerGroup>(mixer, group);
}

// ---------------------------------------------------------------- mixer

float AudioMixer::DecibelsToGain(float decibels) {
    // The cut makes silence exact, as the formula alone would give 0.0001 at -80 dB. Above it, -20
    // dB gives 0.1, 0 dB gives 1 and 20 dB gives 10.
    if (!(decibels > kSilentDecibels)) return 0;  // also NaN
    return std::pow(10.0f, decibels / 20.0f);
}

int AudioMixer::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return int(i);
    return -1;
}

const AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : groups_)
        if (g.name_ == name) return &g;
    return nullptr;
}

void AudioMixer::Complain(std::string_view name, const char* what) const {
    // Kind and name together form the key, so an unknown name and a NaN are tracked separately,
    // and a caller repeating the same mistake every frame does not flood the log.
    std::string key = std::string(what) + ":" + std::string(name);
    if (std::find(complainedAbout_.begin(), complainedAbout_.end(), key) != complainedAbout_.end()) return;
    complainedAbout_.push_back(key);
    std::string all;
    for (const auto& p : parameters_) all += (all.empty() ? "" : ", ") + p.name;
    if (std::string_view(what) == "unknown")
        LogError("audio mixer " + file_ + " has no exposed parameter '" + std::string(name) +
                 "' (it has: " + (all.empty() ? "none" : all) + ")");
    else
        LogError("audio mixer " + file_ + ": parameter '" + std::string(name) +
                 "' was given a value that is not a number");
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) const {
    int p = FindParameter(name);
    if (p < 0) {
        Complain(name, "unknown");
        return false;
    }
    // NaN is turned away before the clamp, which would let it through because both its comparisons
    // are false. Infinities do get clamped, to -80 or 20.
    if (std::isnan(decibels)) {
        Complain(name, "nan");
        return false;
    }
    values_[size_t(p)] = std::clamp(decibels, kSilentDecibels, kMaxDecibels);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    int p = FindParameter(name);
    if (p < 0) return false;
    decibels = values_[size_t(p)];
    return true;
}

float AudioMixer::GetFloat(std::string_view name) const {
    float v = 0;
    // Relies on the other overload leaving v untouched for an unknown name, so the result is then
    // 0 dB, which is unity gain and not silence.
    if (!GetFloat(name, v)) Complain(name, "unknown");
    return v;
}

bool AudioMixer::ClearFloat(std::string_view name) const {
    int p = FindParameter(name);
    if (p < 0) return false;
    values_[size_t(p)] = parameters_[size_t(p)].initial;
    return true;
}

// Fills the mixer in one pass and needs file_ set beforehand for its messages. On failure the
// groups and parameters read so far stay behind, so the object must be dropped, as FromJson does.
bool AudioMixer::Parse(const Json& j, std::string& error) {
    Reader r{file_, error};
    if (!j.is_object()) return r.Fail("", "expected a JSON object, got " + DescribeJsonType(j));
    if (!r.Keys(j, "", {"format", "groups", "parameters"})) return false;
    auto format = j.find("format");
    if (format == j.end()) return r.Fail("format", std::string("missing; expected \"") + kFormat + "\"");
    if (!format->is_string() || format->get<std::string>() != kFormat)
        return r.Fail("format", std::string("expected \"") + kFormat + "\", got " + format->dump());

    auto groups = j.find("groups");
    if (groups == j.end()) return r.Fail("groups", "missing; a mixer needs at least its root group");
    if (!groups->is_array() || groups->empty()) return r.Fail("groups", "expected a non-empty list of groups");
    groups_.reserve(groups->size());
    for (size_t i = 0; i < groups->size(); ++i) {
        const Json& g = (*groups)[i];
        std::string key = "groups[" + std::to_string(i) + "]";
        if (!g.is_object()) return r.Fail(key, "expected an object, got " + DescribeJsonType(g));
        if (!r.Keys(g, key, {"name", "parent", "volume"})) return false;
        AudioMixerGroup group;
        group.mixer_ = this;
        auto name = g.find("name");
        if (name == g.end()) return r.Fail(key + ".name", "missing");
        if (!r.Name(*name, key + ".name", group.name_)) return false;
        // The new group is not in groups_ yet, so the search sees only earlier ones. That catches
        // duplicates here and, below, makes it an error for a group to name itself or a later
        // group as parent, which rules out cycles.
        if (FindGroup(group.name_))
            return r.Fail(key + ".name", "a group named '" + group.name_ + "' is listed already");
        if (auto parent = g.find("parent"); parent != g.end()) {
            if (i == 0) return r.Fail(key + ".parent", "the first group is the root and has no parent");
            std::string parentName;
            if (!r.Name(*parent, key + ".parent", parentName)) return false;
            const AudioMixerGroup* p = FindGroup(parentName);
            if (!p) return r.Fail(key + ".parent", "no group named '" + parentName + "' is listed before this one");
            group.parent_ = int(p - groups_.data());
        } else if (i > 0) {
            return r.Fail(key + ".parent", "missing; only the first group is the root");
        }
        if (auto volume = g.find("volume"); volume != g.end() && !r.Decibels(*volume, key + ".volume", group.volume_))
            return false;
        groups_.push_back(std::move(group));
    }

    if (auto params = j.find("parameters"); params != j.end()) {
        if (!params->is_array()) return r.Fail("parameters", "expected a list, got " + DescribeJsonType(*params));
        for (size_t i = 0; i < params->size(); ++i) {
            const Json& p = (*params)[i];
            std::string key = "parameters[" + std::to_string(i) + "]";
            if (!p.is_object()) return r.Fail(key, "expected an object, got " + DescribeJsonType(p));
            if (!r.Keys(p, key, {"name", "group", "value"})) return false;
            Parameter param;
            auto name = p.find("name");
            if (name == p.end()) return r.Fail(key + ".name", "missing");
            if (!r.Name(*name, key + ".name", param.name)) return false;
            if (FindParameter(param.name) >= 0)
                return r.Fail(key + ".name", "a parameter named '" + param.name + "' is listed already");
            auto group = p.find("group");
            if (group == p.end()) return r.Fail(key + ".group", "missing; name the group the parameter drives");
            std::string groupName;
            if (!r.Name(*group, key + ".group", groupName)) return false;
            const AudioMixerGroup* target = FindGroup(groupName);
            if (!target) return r.Fail(key + ".group", "no group named '" + groupName + "'");
            param.group = int(target - groups_.data());
            if (auto value = p.find("value"); value != p.end() && !r.Decibels(*value, key + ".value", param.initial))
                return false;
            // Takes the index before the parameter is appended, when the size equals the position
            // it will get: with two parameters already there, the third is registered as 2.
            // Several parameters may drive one group; gain() adds up their values.
            groups_[size_t(param.group)].parameters_.push_back(int(parameters_.size()));
            parameters_.push_back(std::move(param));
        }
    }
    values_.resize(parameters_.size());
    for (size_t i = 0; i < parameters_.size(); ++i) values_[i] = parameters_[i].initial;
    return true;
}

std::shared_ptr<const AudioMixer> AudioMixer::FromJson(const Json& json, const std::string& file, std::string& error) {
    auto mixer = std::shared_ptr<AudioMixer>(new AudioMixer());
    mixer->file_ = file;
    if (!mixer->Parse(json, error)) return nullptr;
    return mixer;
}

std::shared_ptr<const AudioMixer> AudioMixer::LoadAsset(const std::string& file, std::string& error) {
    // Normalizing makes "audio/./main.json" and "audio/main.json" one cache entry, so both
    // spellings reach the same parameters.
    const std::string key = std::filesystem::path(file).lexically_normal().string();
    // The lock is held through reading and parsing, so two threads asking for the same file cannot
    // each build a mixer and end up with separate parameters.
    std::lock_guard lock(gCacheLock);
    if (auto it = gCache.find(key); it != gCache.end())
        if (auto alive = it->second.lock()) return alive;

    auto parsed = ReadJsonFile(file, file, error);
    if (!parsed) return nullptr;
    const Json& j = *parsed;
    auto mixer = FromJson(j, file, error);
    if (!mixer) return nullptr;
    // Dead entries are dropped whenever a new mixer is stored, which keeps the map from growing
    // with each file ever loaded. Failed loads never get here, so the next request tries the file
    // again.
    std::erase_if(gCache, [](const auto& entry) { return entry.second.expired(); });
    gCache[key] = mixer;
    return mixer;
}

}  // namespace kw
