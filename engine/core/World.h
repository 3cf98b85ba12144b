#pragma once
// The world owns every object of the loaded scenes, runs their lifecycle and holds the clocks,
// the routines, the delayed calls and the random draws. The frame loop (engine/app) calls its
// phases in order; nothing else decides when callbacks run.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/EnabledSet.h"
#include "engine/core/InvokeQueue.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace kw {

struct SceneRecord {
    int handle = 0;
    std::string path;  // content path of its file; empty for scenes made in code
    int buildIndex = -1;
    std::vector<Object*> roots;
};

class World {
public:
    static constexpr int kKeptScene = 0;  // objects kept across scene loads live here

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    RoutineScheduler& routines() { return routines_; }
    InvokeQueue& invokes() { return invokes_; }
    Random& random() { return random_; }

    // ---- objects
    // A new active object under parent, or at the root of the active scene.
    Object& CreateObject(std::string name = "Object", Transform* parent = nullptr);
    // For loaders: an object that gets no callbacks until Build is called on its root.
    Object& CreateUnbuilt(std::string name, Transform* parent, int scene);
    // Wakes an unbuilt subtree in hierarchy order (Awake, OnEnable where active).
    void Build(Object& root);
    // Deletes an unbuilt subtree without any callback (a load that failed).
    void Discard(Object& root);

    // Destroyed at the end of the frame; from now on they get no frame callbacks.
    void Destroy(Object& object);
    void Destroy(Component& component);
    // A copy of a template; nullptr when the template is empty.
    Object* Instantiate(const Template& t, vec3 position, quat rotation, Transform* parent = nullptr);
    Object* Instantiate(const Template& t, Transform* parent = nullptr);
    // Moves the object's root into the scene that survives loads.
    void KeepAcrossLoads(Object& object);

    // ---- scenes
    int CreateScene(std::string path, int buildIndex);
    // Ends every object of the scene now (OnDisable, OnDestroy) and forgets the scene.
    void UnloadScene(int handle);
    void SetActiveScene(int handle) { activeScene_ = handle; }
    int activeScene() const { return activeScene_; }
    const SceneRecord* scene(int handle) const;
    const std::vector<SceneRecord>& scenes() const { return scenes_; }
    int RootIndex(const Object& root) const;

    // ---- finding, in hierarchy order across the loaded scenes
    template <class F>
    void ForEachObject(F&& f, bool includeInactive = false) const;
    template <class T>
    void FindAll(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* FindFirst(bool includeInactive = false) const;
    Object* FindWithTag(std::string_view tag) const;
    // An object by "/Root/Child" from a scene root.
    Object* FindPath(std::string_view path) const;
    size_t objectCount() const { return owned_.size(); }
    // Objects made so far (created, loaded or copied from templates), for tools that watch a run.
    uint64_t objectsMade() const { return objectsMade_; }

    // ---- frame phases, called by the frame loop only
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void FlushDestroys();
    void SendApplicationFocus(bool focused);
    // Calls f on each enabled behaviour of the object that overrides the hook.
    template <class F>
    void SendToObject(Object& object, Hook hook, F&& f);

    // ---- services other engine modules attach (physics world, input, audio, scene manager)
    template <class T>
    T* service() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    void SetService(T* s) {
        services_[typeid(T)] = s;
    }

    // ---- reports given once: true the first time this component (alive now) asks for this key
    bool FirstReport(const Component& reporter, std::string_view key);
    // ---- content errors met in play (a scene or template that cannot be loaded, a file that
    // cannot be read, a reference a component needs left unset): each is logged as an error and
    // counted, and a run that met any ends with status 1
    void ReportContentError(std::string_view message);
    int contentErrorCount() const { return contentErrors_; }

    // ---- the enabled components of one kind (EnabledSet.h), one set per kind, made on first use
    template <class T>
    EnabledSet<T>& enabled();
    // An empty set when none of the kind was ever enabled in this world.
    template <class T>
    const EnabledSet<T>& enabled() const;

    // ---- used by Object, Transform and Behaviour
    void Reparent(Object& object, Object* parent);
    void RefreshActive(Object& object);
    void RefreshBehaviour(Behaviour& b);
    Component& AttachComponent(Object& o, std::unique_ptr<Component> c, const TypeInfo& type);

private:
    enum List { kUpdate, kLateUpdate, kFixedUpdate, kListCount };
    struct DispatchList {
        std::vector<Behaviour*> items;
        size_t holes = 0;
        int iterating = 0;
    };

    Object& NewObject(std::string name, Transform* parent, int scene, bool built);
    SceneRecord* sceneRecord(int handle);
    void SetSubtreeScene(Object& o, int scene);
    void RemoveRoot(Object& o);
    void RemoveRoots(const std::vector<Object*>& objects);
    void AddRoot(Object& o);
    void SetLive(Behaviour& b, bool live);
    void AddTo(List list, Behaviour& b);
    void RemoveFrom(List list, Behaviour& b);
    void Compact(List list);
    template <class F>
    void Dispatch(List list, const char* hook, F&& call);
    void EndBehaviour(Behaviour& b);
    void DeleteSubtree(Object& root);
    void Free(Object& o);
    void MarkDestroying(Object& o);
    void StopBehaviour(Behaviour& b);
    template <class F>
    void Guard(Component& c, const char* hook, F&& f);
    template <class F>
    static void Walk(const Object& o, F& f, bool includeInactive);

    Time time_;
    RoutineScheduler routines_{time_};
    InvokeQueue invokes_;
    Random random_;
    std::unordered_map<std::type_index, std::unique_ptr<EnabledSetBase>> enabledSets_;  // outlive the objects
    std::vector<std::unique_ptr<Object>> owned_;
    std::vector<SceneRecord> scenes_;
    int activeScene_ = 1;
    uint64_t objectsMade_ = 0;
    int nextScene_ = 2;
    DispatchList lists_[kListCount];
    std::vector<Ref<Behaviour>> pendingStarts_, starting_;  // checked: entries may die before their Start
    std::vector<Object*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    // One list per nesting depth of RefreshActive; a deque, so that a deeper call adding a list
    // leaves the lists of the calls above it where they are.
    std::deque<std::vector<Object*>> activationScratch_;
    int activationDepth_ = 0;
    bool tearingDown_ = false;
    std::unordered_map<std::type_index, void*> services_;
    // (reporter's track slot and generation, key) of the reports given
    std::set<std::pair<uint64_t, std::string>> reported_;
    int contentErrors_ = 0;
};

template <class F>
void World::Walk(const Object& o, F& f, bool includeInactive) {
    if (!o.built_ || o.destroying_ || (!includeInactive && !o.activeInHierarchy_)) return;
    f(const_cast<Object&>(o));
    for (Transform* c : o.transform_.children()) Walk(c->object(), f, includeInactive);
}

template <class F>
void World::ForEachObject(F&& f, bool includeInactive) const {
    for (const SceneRecord& s : scenes_)
        for (size_t i = 0; i < s.roots.size(); ++i) Walk(*s.roots[i], f, includeInactive);
}

template <class T>
void World::FindAll(std::vector<T*>& out, bool includeInactive) const {
    ForEachObject([&](Object& o) { o.GetComponents<T>(out); }, includeInactive);
}

template <class T>
T* World::FindFirst(bool includeInactive) const {
    for (const SceneRecord& s : scenes_)
        for (Object* root : s.roots) {
            T* found = nullptr;
            auto f = [&](Object& o) {
                if (!found) found = o.GetComponent<T>();
            };
            Walk(*root, f, includeInactive);
            if (found) return found;
        }
    return nullptr;
}

template <class T>
EnabledSet<T>& World::enabled() {
    std::unique_ptr<EnabledSetBase>& set = enabledSets_[typeid(T)];
    if (!set) set = std::make_unique<EnabledSet<T>>();
    return static_cast<EnabledSet<T>&>(*set);
}

template <class T>
const EnabledSet<T>& World::enabled() const {
    static const EnabledSet<T> none;
    auto it = enabledSets_.find(typeid(T));
    return it == enabledSets_.end() ? none : static_cast<const EnabledSet<T>&>(*it->second);
}

template <class F>
void World::SendToObject(Object& object, Hook hook, F&& f) {
    if (!object.activeInHierarchy_) return;
    auto& comps = object.components_;
    for (size_t i = 0; i < comps.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(comps[i].get());
        if (b && b->live_ && b->Overrides(hook)) Guard(*b, "event", [&] { f(*b); });
    }
}

template <class F>
void World::Guard(Component& c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogError(std::string(hook) + " of " + c.DisplayName() + " failed: " + e.what());
    }
}

}  // namespace kw
