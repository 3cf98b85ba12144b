/*
 * Turns animator files into shared controller definitions and lets override controllers swap clips
 * without touching the definition. LoadAsset branches on the file's format: a plain controller
 * goes through ControllerLoader, while an override file loads its base through LoadAsset again and
 * then replaces clips. Content errors gather in a FileReader while reading goes on, so a
 * definition may be half filled until ok() is checked at the end. States refer to clips,
 * parameters and each other by index, which fixes the order: parameters and clips, then state
 * names, then motions and transitions. Override controllers share the definition and change just
 * their own clips_ table.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/animation/AnimationFiles.h"
#include "engine/animation/StateBehaviour.h"

namespace kw {

using animation::FileReader;
using animation::Index;
using animation::Key;

const char* ParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    // Reached for a value outside the four enumerators, such as one made by a cast. The switch has
    // no default, so compilers can warn when a new enumerator gets no name.
    return "?";
}

// Gives the type with its article for use inside error messages: Int yields "an int", Float yields
// "a float". A new type whose name starts with a vowel has to be added to the test.
std::string ParameterTypeWithArticle(AnimatorParameterType type) {
    return std::string(type == AnimatorParameterType::Int ? "an " : "a ") + ParameterTypeName(type);
}

// FNV-1a over the bytes of the name. The product wraps modulo 2^32, which unsigned arithmetic
// guarantees, and the result is then kept as a signed int. It may therefore be negative, so a
// negative hash must not be taken for an error mark. Upper and lower case give different hashes.
int HashAnimatorName(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes from 0x80 up in the range 128..255. Where char is signed they would
        // otherwise widen to negative values and flip the upper 24 bits of h as well, so a
        // non-ASCII name would hash differently from platform to platform.
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return int32_t(h);
}

// The loader stores the index found here in transitions and in defaultState, so states must not be
// reordered once indices have been handed out. The result is -1 when no state has the name.
int AnimatorLayer::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

// Compares the hashes stored at load time instead of the names, and the first match wins. Check
// for -1 before indexing.
int AnimatorLayer::FindState(int hash) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash) return int(i);
    return -1;
}

int ControllerDefinition::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == hash) return int(i);
    return -1;
}

// The slot returned is valid for clipNames, for the definition's clips and for a controller's
// clips_ alike, because the three run parallel. It is -1 for an unknown name.
int ControllerDefinition::FindClip(std::string_view n) const {
    for (size_t i = 0; i < clipNames.size(); ++i)
        if (clipNames[i] == n) return int(i);
    return -1;
}

namespace {

// Feeds a state behaviour's settings from a controller file; anything that needs the scene is
// refused, since a controller is shared by every animator that plays it.
class SettingsReader final : public StateBehaviourReader {
public:
    using Report = std::function<void(const std::string& key, const std::string& message)>;
    // The callback gets each failure together with the key last set, so its owner can add its own
    // place in the file. Both users pass a lambda that captures by reference, so the reader must
    // not outlive their scope.
    explicit SettingsReader(Report report) : report_(std::move(report)) {}

    void SetKey(const std::string& key) override { key_ = key; }
    // The key stays in force until the next SetKey. A failure raised before the first one is
    // reported with an empty key, which both receivers handle by leaving the key part out.
    void Fail(std::string message) override { report_(key_, message); }
    // Reports as well as returning null, so the controller file is refused even if the behaviour
    // carries on without the object. The two loads below follow the same rule.
    Object* ResolveObject(std::string_view) override {
        Fail("a state behaviour's settings cannot refer to scene objects");
        return nullptr;
    }
    Template LoadTemplate(std::string_view) override {
        Fail("a state behaviour's settings cannot name templates");
        return {};
    }
    std::shared_ptr<const void> LoadAsset(std::string_view, std::type_index, const AssetLoad&) override {
        Fail("a state behaviour's settings cannot name assets");
        return nullptr;
    }

private:
    Report report_;
    std::string key_;
};

// Conditions casts the position of a matching name to AnimatorConditionMode, so "Less" at position
// 3 must be the enumerator with value 3. Keep this order, and the count of 6 in that loop, in step
// with the enum.
const char* const kModeNames[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};

// Fills one ControllerDefinition from one file's JSON. Both the reader and the definition are held
// by reference and must outlive the loader. Nothing is rolled back on an error, so the caller has
// to check the reader's ok() before it uses the definition.
class ControllerLoader {
public:
    ControllerLoader(FileReader& r, std::filesystem::path file, ControllerDefinition& def)
        : r_(r), file_(std::move(file)), def_(def) {}

    // Parameters and clips are read before the layers, wherever they stand in the file, because
    // states, blends and conditions look them up by name in def_ and keep the index.
    void Load(const Json& j) {
        r_.OnlyKeys(j, "", {"format", "parameters", "clips", "layers", "states", "anyState", "defaultState"});
        if (j.contains("parameters")) Parameters(j["parameters"]);
        if (j.contains("clips")) Clips(j["clips"]);
        // Any one of these keys marks the single-layer form, in which the root object itself is
        // read as the layer. Name, weight and mask are not among the root's permitted keys, so a
        // layer written this way keeps its default values for them.
        bool topLayer = j.contains("states") || j.contains("anyState") || j.contains("defaultState");
        if (j.contains("layers")) {
            if (topLayer) r_.Fail("layers", "write either \"layers\" or one layer's \"states\" at the top, not both");
            const Json& layers = j["layers"];
            if (!r_.IsArray(layers, "layers")) return;
            if (layers.empty()) r_.Fail("layers", "a controller needs at least one layer");
            for (size_t i = 0; i < layers.size(); ++i) {
                std::string key = Index("layers", i);
                if (!r_.IsObject(layers[i], key)) continue;
                r_.OnlyKeys(layers[i], key, {"name", "weight", "mask", "defaultState", "states", "anyState"});
                // The reference into def_.layers stays valid during the call to Layer, which adds
                // no layers. The default name follows the position in the file: an unnamed third
                // entry becomes "Layer 2".
                AnimatorLayer& layer = def_.layers.emplace_back();
                layer.name = i == 0 ? "Base" : "Layer " + std::to_string(i);
                Layer(layers[i], key, layer);
            }
        } else if (topLayer) {
            AnimatorLayer& layer = def_.layers.emplace_back();
            layer.name = "Base";
            Layer(j, "", layer);
        } else {
            r_.Fail("", "a controller needs \"states\" (or \"layers\" with states)");
        }
    }

private:
    void Parameters(const Json& list) {
        if (!r_.IsArray(list, "parameters")) return;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string key = Index("parameters", i);
            const Json& e = list[i];
            if (!r_.IsObject(e, key)) continue;
            r_.OnlyKeys(e, key, {"name", "type", "default"});
            AnimatorParameter p;
            if (!e.contains("name"))
                r_.Fail(key, "a parameter needs a \"name\"");
            else if (r_.String(e["name"], Key(key, "name"), p.name)) {
                if (p.name.empty()) r_.Fail(Key(key, "name"), "a parameter's name may not be empty");
                // The new parameter is not in the list yet, so it cannot clash with itself.
                for (const AnimatorParameter& other : def_.parameters)
                    if (other.name == p.name) r_.Fail(Key(key, "name"), "a second parameter named '" + p.name + "'");
            }
            p.nameHash = HashAnimatorName(p.name);
            std::string type;
            if (!e.contains("type")) {
                r_.Fail(key, "a parameter needs a \"type\": float, int, bool or trigger");
            } else if (r_.String(e["type"], Key(key, "type"), type)) {
                if (type == "float")
                    p.type = AnimatorParameterType::Float;
                else if (type == "int")
                    p.type = AnimatorParameterType::Int;
                else if (type == "bool")
                    p.type = AnimatorParameterType::Bool;
                else if (type == "trigger")
                    p.type = AnimatorParameterType::Trigger;
                else
                    r_.Fail(Key(key, "type"), "'" + type + "' is not one of float, int, bool, trigger");
            }
            // The type read above decides both which JSON value is accepted and which field is
            // filled, so the default has to be read after it.
            if (e.contains("default")) {
                std::string dk = Key(key, "default");
                switch (p.type) {
                    case AnimatorParameterType::Float: r_.Number(e["default"], dk, p.defaultFloat); break;
                    case AnimatorParameterType::Int: r_.Integer(e["default"], dk, p.defaultInt); break;
                    case AnimatorParameterType::Bool: r_.Bool(e["default"], dk, p.defaultBool); break;
                    case AnimatorParameterType::Trigger:
                        r_.Fail(dk, "a trigger has no default; it starts clear");
                        break;
                }
            }
            // Added even after an error, so that conditions and blends which name this parameter
            // are not reported as naming a missing one too.
            def_.parameters.push_back(std::move(p));
        }
    }

    // Each entry is either a string, the path of a clip file, or an object holding the clip
    // itself. The entry's key becomes the clip's name and its position becomes the slot that
    // motions store.
    void Clips(const Json& clips) {
        if (!r_.IsObject(clips, "clips")) return;
        for (auto it = clips.begin(); it != clips.end(); ++it) {
            std::string key = Key("clips", it.key());
            std::shared_ptr<AnimationClip> clip;
            if (it.key().empty()) r_.Fail(key, "a clip's name may not be empty");
            if (it->is_string())
                clip = ClipFile(it->get<std::string>(), key);
            else if (it->is_object())
                clip = animation::ReadClip(*it, key, false, r_);
            else
                r_.Fail(key, "expected a clip or the path of a clip file, got " + DescribeJsonType(*it));
            // The key replaces whatever name the clip brought along. ApplyOverrides relies on
            // this, as it finds the slot by the base clip's name.
            if (clip) clip->name = it.key();
            // Both lists grow together even when the clip is null after an error. This keeps the
            // slots aligned and spares states that name the clip a misleading "no clip" message;
            // the reported error makes LoadAsset drop the definition anyway.
            def_.clipNames.push_back(it.key());
            def_.clips.push_back(std::move(clip));
        }
    }

public:
    // A clip file named at key of this file; nullptr after reporting.
    static std::shared_ptr<AnimationClip> LoadClipFile(const std::filesystem::path& from, const std::string& path,
                                                       const std::string& key, FileReader& r) {
        std::string why;
        auto file = animation::ResolveRelative(from, path, why);
        if (!file) {
            r.Fail(key, why);
            return nullptr;
        }
        std::string name = animation::DisplayName(*file);
        auto j = ReadJsonFile(*file, name, why);
        if (!j) {
            r.Fail(key, "cannot load clip '" + path + "': " + why);
            return nullptr;
        }
        // A separate reader places errors by keys within the clip file. They are then joined into
        // a single message at the key that named the file.
        FileReader clipReader(name);
        auto clip = animation::ReadClip(*j, "", true, clipReader);
        if (!clip || !clipReader.ok()) {
            r.Fail(key, "cannot load clip '" + path + "': " + clipReader.Joined());
            return nullptr;
        }
        return clip;
    }

private:
    std::shared_ptr<AnimationClip> ClipFile(const std::string& path, const std::string& key) {
        return LoadClipFile(file_, path, key, r_);
    }

    // Layer must already be the entry inside def_.layers, since the check for a second name leaves
    // it out by address. Missing, mistyped or empty "states" end the reading here, because
    // defaultState and anyState would have nothing to refer to.
    void Layer(const Json& j, const std::string& key, AnimatorLayer& layer) {
        if (j.contains("name") && r_.String(j["name"], Key(key, "name"), layer.name)) {
            // Default names count too: if the first layer is unnamed and so called "Base", naming
            // the second one "Base" is reported.
            for (const AnimatorLayer& other : def_.layers)
                if (&other != &layer && other.name == layer.name)
                    r_.Fail(Key(key, "name"), "a second layer named '" + layer.name + "'");
        }
        if (j.contains("weight") && r_.Number(j["weight"], Key(key, "weight"), layer.weight) &&
            (layer.weight < 0 || layer.weight > 1))
            r_.Fail(Key(key, "weight"), "a layer's weight lies in 0..1");
        if (j.contains("mask")) {
            std::string mk = Key(key, "mask");
            // Set for an empty list as well, which keeps a mask without paths distinct from no
            // mask at all.
            layer.hasMask = true;
            if (r_.IsArray(j["mask"], mk))
                for (size_t i = 0; i < j["mask"].size(); ++i) {
                    std::string path;
                    if (r_.String(j["mask"][i], Index(mk, i), path)) layer.mask.push_back(path);
                }
        }
        std::string sk = Key(key, "states");
        if (!j.contains("states")) {
            r_.Fail(key, "a layer needs \"states\"");
            return;
        }
        const Json& states = j["states"];
        if (!r_.IsArray(states, sk)) return;
        if (states.empty()) {
            r_.Fail(sk, "a layer needs at least one state");
            return;
        }
        // Names first, so that transitions may lead to states further down the list.
        for (size_t i = 0; i < states.size(); ++i) {
            std::string k = Index(sk, i);
            // One state is added per entry, even a broken one, so that layer.states[i] matches
            // states[i] in the second pass and in the indices that transitions store.
            AnimatorState& s = layer.states.emplace_back();
            if (!r_.IsObject(states[i], k)) continue;
            if (!states[i].contains("name")) {
                r_.Fail(k, "a state needs a \"name\"");
                continue;
            }
            if (!r_.String(states[i]["name"], Key(k, "name"), s.name)) continue;
            if (s.name.empty()) r_.Fail(Key(k, "name"), "a state's name may not be empty");
            // Stops one short of the end, because the last element is the state being named. While
            // the third state is read the size is 3, so o takes 0 and 1.
            for (size_t o = 0; o + 1 < layer.states.size(); ++o)
                if (layer.states[o].name == s.name) r_.Fail(Key(k, "name"), "a second state named '" + s.name + "'");
            s.nameHash = HashAnimatorName(s.name);
        }
        // The list of states has its final size now, so references into it hold while transitions
        // look up their targets. Entries that are not objects were reported in the first pass; an
        // object without a name is still read, so its other errors show up too.
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].is_object()) State(states[i], Index(sk, i), layer, layer.states[i]);
        if (j.contains("defaultState")) {
            std::string name, dk = Key(key, "defaultState");
            if (r_.String(j["defaultState"], dk, name)) {
                int s = layer.FindState(name);
                if (s < 0)
                    r_.Fail(dk, "no state '" + name + "'");
                else
                    layer.defaultState = s;
            }
        }
        if (j.contains("anyState")) Transitions(j["anyState"], Key(key, "anyState"), layer, layer.anyState, true);
    }

    void State(const Json& j, const std::string& key, const AnimatorLayer& layer, AnimatorState& s) {
        r_.OnlyKeys(j, key, {"name", "motion", "speed", "speedParameter", "behaviours", "transitions"});
        if (j.contains("motion")) Motion(j["motion"], Key(key, "motion"), s.motion);
        if (j.contains("speed")) r_.Number(j["speed"], Key(key, "speed"), s.speed);
        if (j.contains("speedParameter"))
            s.speedParameter = FloatParameter(j["speedParameter"], Key(key, "speedParameter"), "a state's speed");
        if (j.contains("behaviours")) Behaviours(j["behaviours"], Key(key, "behaviours"), s);
        if (j.contains("transitions"))
            Transitions(j["transitions"], Key(key, "transitions"), layer, s.transitions, false);
    }

    // Motions keep a slot number and not the clip itself, which is what allows an override
    // controller to exchange the clip behind a slot while sharing the same states. The result is
    // -1 after reporting.
    int ClipSlot(const Json& j, const std::string& key) {
        std::string name;
        if (!r_.String(j, key, name)) return -1;
        int slot = def_.FindClip(name);
        if (slot < 0) r_.Fail(key, "no clip '" + name + "'");
        return slot;
    }

    // Looks the parameter up through AnyParameter, then insists on a float. The user text
    // completes the message: a bool named "grounded" used in a blend gives "parameter 'grounded'
    // is a bool; a blend needs a float".
    int FloatParameter(const Json& j, const std::string& key, const char* user) {
        int p = AnyParameter(j, key);
        if (p < 0) return -1;
        const AnimatorParameter& param = def_.parameters[size_t(p)];
        if (param.type != AnimatorParameterType::Float) {
            r_.Fail(key, "parameter '" + param.name + "' is " + ParameterTypeWithArticle(param.type) + "; " + user +
                             " needs a float");
            return -1;
        }
        return p;
    }

    // Compares names and not hashes, and accepts any type; callers that need a certain type check
    // it afterwards. A return of -1 has already been reported, so callers add no message of their
    // own.
    int AnyParameter(const Json& j, const std::string& key) {
        std::string name;
        if (!r_.String(j, key, name)) return -1;
        for (size_t i = 0; i < def_.parameters.size(); ++i)
            if (def_.parameters[i].name == name) return int(i);
        r_.Fail(key, "no parameter '" + name + "'");
        return -1;
    }

    // A string is the name of one clip, an object is a blend. The kind is set before the children
    // are read and broken children are left out, so after an error the motion can be incomplete.
    void Motion(const Json& j, const std::string& key, AnimatorMotion& m) {
        if (j.is_string()) {
            m.kind = MotionKind::Clip;
            m.clip = ClipSlot(j, key);
            return;
        }
        if (!j.is_object()) {
            r_.Fail(key, "expected a clip's name or a blend {\"type\": \"blend1d\"...}, got " + DescribeJsonType(j));
            return;
        }
        std::string type;
        if (!j.contains("type")) {
            r_.Fail(key, "a blend needs a \"type\": blend1d or blend2d");
            return;
        }
        if (!r_.String(j["type"], Key(key, "type"), type)) return;
        bool twoD = type == "blend2d";
        if (type != "blend1d" && !twoD) {
            r_.Fail(Key(key, "type"), "'" + type + "' is not one of blend1d, blend2d");
            return;
        }
        m.kind = twoD ? MotionKind::Blend2D : MotionKind::Blend1D;
        if (twoD) {
            r_.OnlyKeys(j, key, {"type", "parameters", "children"});
            std::string pk = Key(key, "parameters");
            if (!j.contains("parameters"))
                r_.Fail(key, "a 2D blend needs \"parameters\": [x, y], two float parameters");
            else if (!j["parameters"].is_array() || j["parameters"].size() != 2)
                r_.Fail(pk, "expected two float parameters [x, y], got " + DescribeJsonType(j["parameters"]));
            else {
                m.parameterX = FloatParameter(j["parameters"][0], Index(pk, 0), "a blend");
                m.parameterY = FloatParameter(j["parameters"][1], Index(pk, 1), "a blend");
            }
        } else {
            r_.OnlyKeys(j, key, {"type", "parameter", "children"});
            if (!j.contains("parameter"))
                r_.Fail(key, "a 1D blend needs a float \"parameter\"");
            else
                m.parameterX = FloatParameter(j["parameter"], Key(key, "parameter"), "a blend");
        }
        std::string ck = Key(key, "children");
        if (!j.contains("children")) {
            r_.Fail(key, "a blend needs \"children\"");
            return;
        }
        const Json& children = j["children"];
        if (!r_.IsArray(children, ck)) return;
        if (children.empty()) r_.Fail(ck, "a blend needs at least one child");
        for (size_t i = 0; i < children.size(); ++i) {
            std::string k = Index(ck, i);
            const Json& c = children[i];
            if (!r_.IsObject(c, k)) continue;
            // The key for a child's place depends on the blend, so a "threshold" in a blend2d or a
            // "position" in a blend1d is refused as an unknown key.
            const char* place = twoD ? "position" : "threshold";
            r_.OnlyKeys(c, k, {"clip", place});
            BlendChild child;
            if (!c.contains("clip"))
                r_.Fail(k, "a blend child needs a \"clip\"");
            else
                child.clip = ClipSlot(c["clip"], Key(k, "clip"));
            if (!c.contains(place)) {
                r_.Fail(k, std::string("a blend child needs a \"") + place + "\"");
                continue;
            }
            // Numbers writes two values starting at position.x, so the position's y has to follow
            // its x directly in memory.
            bool placed = twoD ? r_.Numbers(c[place], Key(k, place), &child.position.x, 2)
                               : r_.Number(c[place], Key(k, place), child.threshold);
            if (!placed) continue;
            // Exact comparison with the children kept so far: thresholds 0, 2, 0 report the third
            // child. Children that failed earlier checks were never added and cannot clash.
            for (const BlendChild& other : m.children)
                if (twoD ? other.position == child.position : other.threshold == child.threshold)
                    r_.Fail(Key(k, place), std::string("a second child at the same ") + place);
            m.children.push_back(child);
        }
        // Puts 1D children in ascending order whatever the file's order, so 4, 0, 2 becomes 0, 2,
        // 4. It has to wait until the loop is done; 2D children keep the order of the file.
        if (!twoD)
            std::stable_sort(m.children.begin(), m.children.end(),
                             [](const BlendChild& a, const BlendChild& b) { return a.threshold < b.threshold; });
    }

    // Unlike the other tables, an entry here is not checked with OnlyKeys: keys besides "type" are
    // the behaviour's own settings, and the whole entry is handed to its create function.
    void Behaviours(const Json& list, const std::string& key, AnimatorState& s) {
        if (!r_.IsArray(list, key)) return;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string k = Index(key, i);
            const Json& e = list[i];
            if (!r_.IsObject(e, k)) continue;
            std::string type;
            if (!e.contains("type")) {
                r_.Fail(k, "a state behaviour needs a \"type\"");
                continue;
            }
            if (!r_.String(e["type"], Key(k, "type"), type)) continue;
            const StateBehaviourType* t = StateBehaviourRegistry::Get().Find(type);
            if (!t) {
                r_.Fail(Key(k, "type"), "no state behaviour '" + type + "'");
                continue;
            }
            // Made once here only to check the settings; each animator makes its own.
            SettingsReader reader([&](const std::string& sub, const std::string& message) {
                r_.Fail(sub.empty() ? k : Key(k, sub), message);
            });
            if (!t->create(e, reader)) continue;
            // The JSON is copied because the parsed document is gone once LoadAsset returns, while
            // StateBehaviourEntry::Create reads the settings later. The type is kept as a plain
            // pointer, so the registered type must outlive the definition.
            s.behaviours.push_back({t, std::make_shared<const Json>(e)});
        }
    }

    // Reads both a state's own transitions and a layer's anyState list; "toSelf" is a permitted
    // key in the latter alone. The flag ok covers the target and the conditions, and a transition
    // without both intact is dropped. Errors in the timing values are reported but do not drop it.
    void Transitions(const Json& list, const std::string& key, const AnimatorLayer& layer,
                     std::vector<AnimatorTransition>& out, bool anyState) {
        if (!r_.IsArray(list, key)) return;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string k = Index(key, i);
            const Json& e = list[i];
            if (!r_.IsObject(e, k)) continue;
            if (anyState)
                r_.OnlyKeys(e, k, {"to", "conditions", "exitTime", "duration", "offset", "toSelf"});
            else
                r_.OnlyKeys(e, k, {"to", "conditions", "exitTime", "duration", "offset"});
            AnimatorTransition t;
            bool ok = true;
            std::string to;
            if (!e.contains("to")) {
                r_.Fail(k, "a transition needs \"to\", the state it leads to");
                ok = false;
            } else if (r_.String(e["to"], Key(k, "to"), to)) {
                t.to = layer.FindState(to);
                if (t.to < 0) {
                    r_.Fail(Key(k, "to"), "no state '" + to + "'");
                    ok = false;
                }
            } else {
                ok = false;
            }
            // Conditions stands on the left of && so that it runs even when the target was wrong,
            // and its errors are reported in the same load.
            if (e.contains("conditions")) ok = Conditions(e["conditions"], Key(k, "conditions"), t) && ok;
            if (e.contains("exitTime")) {
                // Presence is recorded separately because 0 is a valid exit time and could not
                // stand for "none".
                t.hasExitTime = true;
                if (r_.Number(e["exitTime"], Key(k, "exitTime"), t.exitTime) && t.exitTime < 0)
                    r_.Fail(Key(k, "exitTime"), "an exit time may not be negative");
            }
            if (e.contains("duration") && r_.Number(e["duration"], Key(k, "duration"), t.duration) && t.duration < 0)
                r_.Fail(Key(k, "duration"), "a duration may not be negative");
            if (e.contains("offset") && r_.Number(e["offset"], Key(k, "offset"), t.offset) && t.offset < 0)
                r_.Fail(Key(k, "offset"), "an offset may not be negative");
            if (e.contains("toSelf")) r_.Bool(e["toSelf"], Key(k, "toSelf"), t.canTransitionToSelf);
            if (!e.contains("conditions") && !t.hasExitTime)
                r_.Fail(k, "a transition without conditions needs an \"exitTime\"");
            if (ok) out.push_back(std::move(t));
        }
    }

    // Returns false if any condition is broken but still goes through the whole list, so one load
    // reports all of them. The caller then drops the entire transition, since leaving out one
    // condition would let it fire too easily.
    bool Conditions(const Json& list, const std::string& key, AnimatorTransition& t) {
        if (!r_.IsArray(list, key)) return false;
        bool ok = true;
        for (size_t i = 0; i < list.size(); ++i) {
            std::string k = Index(key, i);
            const Json& c = list[i];
            if (!r_.IsObject(c, k)) {
                ok = false;
                continue;
            }
            r_.OnlyKeys(c, k, {"parameter", "mode", "value"});
            AnimatorCondition cond;
            if (!c.contains("parameter")) {
                r_.Fail(k, "a condition needs a \"parameter\"");
                ok = false;
                continue;
            }
            cond.parameter = AnyParameter(c["parameter"], Key(k, "parameter"));
            std::string mode;
            if (!c.contains("mode")) {
                r_.Fail(k, "a condition needs a \"mode\": If, IfNot, Greater, Less, Equals or NotEqual");
                ok = false;
                continue;
            }
            // The mode is read before the parameter index is tested, so a condition with both
            // wrong gets both messages.
            if (!r_.String(c["mode"], Key(k, "mode"), mode) || cond.parameter < 0) {
                ok = false;
                continue;
            }
            int m = -1;
            for (int n = 0; n < 6; ++n)
                if (mode == kModeNames[n]) m = n;
            if (m < 0) {
                r_.Fail(Key(k, "mode"), "'" + mode + "' is not one of If, IfNot, Greater, Less, Equals, NotEqual");
                ok = false;
                continue;
            }
            cond.mode = AnimatorConditionMode(m);
            const AnimatorParameter& p = def_.parameters[size_t(cond.parameter)];
            // If and IfNot fit bools and triggers, Greater and Less fit floats and ints, Equals
            // and NotEqual fit ints alone. Equals on a float "speed" thus gives "mode Equals does
            // not apply to float parameter 'speed'".
            bool flag = p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger;
            bool fits = false, wantsValue = true;
            switch (cond.mode) {
                case AnimatorConditionMode::If:
                case AnimatorConditionMode::IfNot:
                    fits = flag;
                    wantsValue = false;
                    break;
                case AnimatorConditionMode::Greater:
                case AnimatorConditionMode::Less: fits = !flag; break;
                case AnimatorConditionMode::Equals:
                case AnimatorConditionMode::NotEqual: fits = p.type == AnimatorParameterType::Int; break;
            }
            if (!fits) {
                r_.Fail(Key(k, "mode"), "mode " + mode + " does not apply to " + ParameterTypeName(p.type) +
                                            " parameter '" + p.name + "'");
                ok = false;
                continue;
            }
            std::string vk = Key(k, "value");
            if (!wantsValue) {
                if (c.contains("value")) {
                    r_.Fail(vk, "mode " + mode + " takes no value");
                    ok = false;
                }
            } else if (!c.contains("value")) {
                r_.Fail(k, "mode " + mode + " needs a \"value\" to compare with");
                ok = false;
            } else if (p.type == AnimatorParameterType::Int) {
                // Ints and floats are kept in separate fields, so whoever evaluates the condition
                // must choose by the parameter's type. Reading comes first in the && so that an
                // earlier failure does not skip the check of this value.
                ok = r_.Integer(c["value"], vk, cond.intThreshold) && ok;
            } else {
                ok = r_.Number(c["value"], vk, cond.threshold) && ok;
            }
            t.conditions.push_back(cond);
        }
        return ok;
    }

    FileReader& r_;
    // The controller's own file, from which relative clip paths are resolved.
    std::filesystem::path file_;
    ControllerDefinition& def_;
};

// One shared definition without layers or clips stands in for a null one, so definition_ can be
// used everywhere without a null check. The local static is created once, on first use, even with
// several threads.
std::shared_ptr<const ControllerDefinition> EmptyDefinition() {
    static const auto empty = std::make_shared<const ControllerDefinition>();
    return empty;
}

// Loads the base through LoadAsset, so the base may itself be an override file. A bad clip entry
// is reported and skipped, and the controller is still returned; the caller must check the reader
// as well as the pointer.
std::shared_ptr<const AnimatorController> LoadOverride(const Json& j, const std::filesystem::path& file,
                                                       FileReader& r) {
    r.OnlyKeys(j, "", {"format", "controller", "clips"});
    if (!j.contains("controller")) {
        r.Fail("", "an override controller needs \"controller\", the path of its base controller");
        return nullptr;
    }
    std::string path;
    if (!r.String(j["controller"], "controller", path)) return nullptr;
    std::string why;
    auto baseFile = animation::ResolveRelative(file, path, why);
    if (!baseFile) {
        r.Fail("controller", why);
        return nullptr;
    }
    auto base = AnimatorController::LoadAsset(baseFile->string(), why);
    if (!base) {
        r.Fail("controller", "cannot load '" + path + "': " + why);
        return nullptr;
    }
    auto over = std::make_shared<AnimatorOverrideController>(base);
    if (!j.contains("clips")) return over;
    const Json& clips = j["clips"];
    if (!r.IsObject(clips, "clips")) return nullptr;
    for (auto it = clips.begin(); it != clips.end(); ++it) {
        std::string key = Key("clips", it.key());
        // Checked before the clip is loaded. The new controller shares the base's definition, so
        // after this test SetOverride is bound to find the slot and its result can be ignored.
        if (base->definition().FindClip(it.key()) < 0) {
            r.Fail(key, "the base controller " + base->file() + " has no clip '" + it.key() + "'");
            continue;
        }
        std::shared_ptr<AnimationClip> clip;
        if (it->is_string())
            clip = ControllerLoader::LoadClipFile(file, it->get<std::string>(), key, r);
        else if (it->is_object())
            clip = animation::ReadClip(*it, key, false, r);
        else
            r.Fail(key, "expected a clip or the path of a clip file, got " + DescribeJsonType(*it));
        if (!clip) continue;
        clip->name = it.key();
        over->SetOverride(it.key(), std::move(clip));
    }
    return over;
}

}  // namespace

// Makes a fresh behaviour from the stored settings on each call, so animators sharing the
// definition do not share behaviour instances. The settings pointer is used without a check and
// must be set whenever type is.
std::unique_ptr<StateBehaviour> StateBehaviourEntry::Create(std::string& error) const {
    if (!type) {
        error = "no state behaviour type";
        return nullptr;
    }
    // Appends to the error text and never clears it, so the caller should pass an empty string.
    // Two failures read like "key 'a': first; key 'b': second".
    SettingsReader reader([&](const std::string& key, const std::string& message) {
        error += (error.empty() ? "" : "; ") + (key.empty() ? "" : "key '" + key + "': ") + message;
    });
    return type->create(*settings, reader);
}

// The clip table is copied from the member and not from the parameter, which has been moved from
// by then. For this definition_ must be declared before clips_. The copy is what override
// controllers change, so the shared definition stays as loaded.
AnimatorController::AnimatorController(std::shared_ptr<const ControllerDefinition> definition)
    : definition_(definition ? std::move(definition) : EmptyDefinition()), clips_(definition_->clips) {}

std::shared_ptr<const AnimatorController> AnimatorController::LoadAsset(const std::string& file, std::string& error) {
    // Override files name their base; a chain that comes back to itself ends here.
    static thread_local int depth = 0;
    std::string name = animation::DisplayName(file);
    // The outermost file sees a depth of 0 and the eighth nested one 7, so a ninth is refused,
    // whether the chain loops or is just that long. The counter is per thread, so loads on other
    // threads do not add to it.
    if (depth >= 8) {
        error = name + ": override controllers name each other in a loop";
        return nullptr;
    }
    ++depth;
    // Lowers the depth on each way out, exceptions included. A refused call returns before the
    // increment, so the count stays balanced.
    struct Leave {
        ~Leave() { --depth; }
    } leave;

    auto j = ReadJsonFile(file, name, error);
    if (!j) return nullptr;
    FileReader r(name);
    std::shared_ptr<const AnimatorController> result;
    std::string format;
    // The empty branches are deliberate: IsObject and String report their own failure, and being
    // part of the chain stops the later branches from reading a value that is not there.
    if (!r.IsObject(*j, "")) {
    } else if (!j->contains("format")) {
        r.Fail("", "an animator file needs \"format\": \"keyway-animator/1\" or \"keyway-animator-override/1\"");
    } else if (!r.String((*j)["format"], "format", format)) {
    } else if (format == "keyway-animator/1") {
        auto def = std::make_shared<ControllerDefinition>();
        def->file = name;
        ControllerLoader(r, file, *def).Load(*j);
        if (r.ok()) result = std::make_shared<AnimatorController>(std::move(def));
    } else if (format == "keyway-animator-override/1") {
        result = LoadOverride(*j, file, r);
    } else {
        r.Fail("format", "'" + format + "' is not \"keyway-animator/1\" or \"keyway-animator-override/1\"");
    }
    // Both tests are needed, because LoadOverride can return a controller although some of its
    // clips were reported as broken.
    if (!r.ok() || !result) {
        error = r.ok() ? name + ": cannot be loaded" : r.Joined();
        return nullptr;
    }
    return result;
}

// An override of an override is flattened: it takes over the inner one's base and a copy of its
// current clips, so base_ never points to another override controller. Later changes to the inner
// one do not reach this one. A null controller yields the empty definition and a null base_.
AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<const AnimatorController> controller)
    : AnimatorController(controller ? controller->sharedDefinition() : nullptr) {
    if (auto* over = dynamic_cast<const AnimatorOverrideController*>(controller.get())) {
        base_ = over->base_;
        clips_ = over->clips_;
    } else {
        base_ = std::move(controller);
    }
}

// Lists every slot in order, with a null override where the base clip is in use. The list can be
// edited and passed to ApplyOverrides, which reads null as a return to the base clip.
void AnimatorOverrideController::GetOverrides(std::vector<AnimationClipOverride>& out) const {
    out.clear();
    const auto& baseClips = definition_->clips;
    for (size_t i = 0; i < clips_.size(); ++i)
        out.push_back({baseClips[i], clips_[i] != baseClips[i] ? clips_[i] : nullptr});
}

// Slots not mentioned keep their present clip, and entries with a null or unknown base clip are
// skipped without notice. If two entries name the same slot, the later one wins.
void AnimatorOverrideController::ApplyOverrides(const std::vector<AnimationClipOverride>& overrides) {
    bool changed = false;
    for (const AnimationClipOverride& o : overrides) {
        if (!o.baseClip) continue;
        int slot = definition_->FindClip(o.baseClip->name);
        if (slot < 0) continue;
        auto clip = o.overrideClip ? o.overrideClip : definition_->clips[size_t(slot)];
        if (clips_[size_t(slot)] != clip) {
            clips_[size_t(slot)] = std::move(clip);
            changed = true;
        }
    }
    // Raised once for the whole batch and not at all if every clip was already in place, so
    // comparing versions shows whether clips_ was touched.
    if (changed) ++clipsVersion_;
}

// Null means either that the name is unknown or that the slot still holds its base clip; the two
// cases look the same to the caller.
std::shared_ptr<const AnimationClip> AnimatorOverrideController::GetOverride(std::string_view baseClipName) const {
    int slot = definition_->FindClip(baseClipName);
    if (slot < 0 || clips_[size_t(slot)] == definition_->clips[size_t(slot)]) return nullptr;
    return clips_[size_t(slot)];
}

// Passing null restores the base clip. The result tells whether the name exists, not whether
// anything changed: setting the clip already in use returns true but leaves the version alone.
// Clips are compared by pointer, so an equal copy counts as a change.
bool AnimatorOverrideController::SetOverride(std::string_view baseClipName, std::shared_ptr<const AnimationClip> clip) {
    int slot = definition_->FindClip(baseClipName);
    if (slot < 0) return false;
    if (!clip) clip = definition_->clips[size_t(slot)];
    if (clips_[size_t(slot)] != clip) {
        clips_[size_t(slot)] = std::move(clip);
        ++clipsVersion_;
    }
    return true;
}

}  // namespace kw
