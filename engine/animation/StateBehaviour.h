#pragma once
// State behaviours: small objects attached to the states of an animator controller that hear when
// their state is entered. Types are registered by name, the way component types are, and a
// controller file attaches them by that name:
//
//   "behaviours": [{"type": "SetFalseAnimParameters"}, {"type": "PlaySound", "volume": 0.5}]
//
// A type with settings lists them like a record (see Reflect.h); the keys of the entry other than
// "type" set them, and an unknown key or a wrong value is a load error of the controller file:
//
//   class PlaySound : public StateBehaviour {
//   public:
//       float volume = 1;
//       template <class V> void Fields(V& v) { v("volume", volume); }
//       void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) override;
//   };
//   RegisterStateBehaviour<PlaySound>("PlaySound");
//
// Every animator gets its own instances, made when it binds its controller, so a behaviour may
// keep state of its own. Types must be registered before the controller files that name them load.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/TypeBuilder.h"

namespace kw {

class Animator;
struct AnimatorStateInfo;

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    // Called on every entry into the state: the default state when the animator starts, a
    // transition into it (at the transition's start, also from the state to itself), and Play.
    // The animator's own parameters and states may be changed from here.
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
};

// Feeds a state behaviour's settings; told which setting is being read so that it can name it.
class StateBehaviourReader : public FieldReader {
public:
    // The entry's key being read now; empty for the entry as a whole.
    virtual void SetKey(const std::string& key) = 0;
};

struct StateBehaviourType {
    std::string name;
    // A new instance configured from the entry's settings; reports bad settings through reader
    // (nullptr when any was bad).
    std::function<std::unique_ptr<StateBehaviour>(const Json& entry, StateBehaviourReader& reader)> create;
};

class StateBehaviourRegistry {
public:
    static StateBehaviourRegistry& Get();
    // Registering a name again replaces its type (controllers loaded later make the new one).
    void Add(StateBehaviourType type);
    const StateBehaviourType* Find(std::string_view name) const;

private:
    std::unordered_map<std::string, std::unique_ptr<StateBehaviourType>> types_;
};

namespace detail {
// Reads the settings of a state behaviour entry (every key but "type") into a record's fields.
template <class T>
bool ReadStateBehaviourFields(T& behaviour, const Json& entry, StateBehaviourReader& reader) {
    bool ok = true;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == "type") continue;
        reader.SetKey(it.key());
        bool known = false;
        if constexpr (Record<T>) {
            auto visit = [&](const char* name, auto& field) {
                if (it.key() != name) return;
                known = true;
                ok = ReadField(field, *it, reader) && ok;
            };
            behaviour.Fields(visit);
        }
        if (!known) {
            reader.Fail("unknown key");
            ok = false;
        }
    }
    reader.SetKey("");
    return ok;
}
}  // namespace detail

template <class T>
void RegisterStateBehaviour(std::string name) {
    static_assert(std::is_base_of_v<StateBehaviour, T>, "a state behaviour derives from StateBehaviour");
    StateBehaviourType type;
    type.name = std::move(name);
    type.create = [](const Json& entry, StateBehaviourReader& reader) -> std::unique_ptr<StateBehaviour> {
        auto b = std::make_unique<T>();
        if (!detail::ReadStateBehaviourFields(*b, entry, reader)) return nullptr;
        return b;
    };
    StateBehaviourRegistry::Get().Add(std::move(type));
}

}  // namespace kw
