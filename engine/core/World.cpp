#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Reflect.h"

namespace kw {

World::World() {
    scenes_.push_back(SceneRecord{kKeptScene, "", -1, {}});
    scenes_.push_back(SceneRecord{1, "", -1, {}});
}

World::~World() {
    // Ending every object runs their OnDisable and OnDestroy, as a quit does.
    tearingDown_ = true;
    // A root already destroying is already queued; queueing it again would free it twice.
    for (SceneRecord& s : scenes_)
        for (Object* root : s.roots)
            if (!root->destroying_) {
                MarkDestroying(*root);
                destroyQueue_.push_back(root);
            }
    FlushDestroys();
}

// ---------------------------------------------------------------- objects

Object& World::NewObject(std::string name, Transform* parent, int scene, bool built) {
    auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object& o = *owned;
    o.ownerIndex_ = owned_.size();
    owned_.push_back(std::move(owned));
    ++objectsMade_;
    o.built_ = built;
    if (parent) {
        o.scene_ = parent->object().scene_;
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
    } else {
        o.scene_ = scene;
        AddRoot(o);
    }
    return o;
}

Object& World::CreateObject(std::string name, Transform* parent) {
    Object& o = NewObject(std::move(name), parent, activeScene_, true);
    RefreshActive(o);
    return o;
}

Object& World::CreateUnbuilt(std::string name, Transform* parent, int scene) {
    return NewObject(std::move(name), parent, scene, false);
}

void World::Build(Object& root) {
    auto mark = [](Object& o, auto& self) -> void {
        o.built_ = true;
        for (Transform* c : o.transform_.children_) self(c->object(), self);
    };
    mark(root, mark);
    RefreshActive(root);
}

void World::Discard(Object& root) {
    RemoveRoot(root);
    root.transform_.DetachFromParent();
    Free(root);
}

Component& World::AttachComponent(Object& o, std::unique_ptr<Component> c, const TypeInfo& type) {
    c->object_ = &o;
    c->type_ = &type;
    Component& ref = *c;
    o.components_.push_back(std::move(c));
    if (auto* b = dynamic_cast<Behaviour*>(&ref)) {
        b->hooks_ = type.hooks;
        if (o.activeInHierarchy_) RefreshBehaviour(*b);
    }
    return ref;
}

void World::MarkDestroying(Object& o) {
    o.destroying_ = true;
    for (auto& c : o.components_) {
        c->destroying_ = true;
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) StopBehaviour(*b);
    }
    for (Transform* child : o.transform_.children_) MarkDestroying(child->object());
}

void World::Destroy(Object& object) {
    if (object.destroying_) return;
    MarkDestroying(object);
    destroyQueue_.push_back(&object);
}

void World::Destroy(Component& component) {
    if (&component == &component.object().transform()) {
        LogError("cannot destroy the transform of " + component.object().DisplayName() + "; destroy the object");
        return;
    }
    if (component.destroying_) return;
    component.destroying_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(&component)) StopBehaviour(*b);
    componentDestroyQueue_.push_back(&component);
}

void World::StopBehaviour(Behaviour& b) {
    // A destroyed behaviour gets nothing more of the frame: no callbacks, routines or delayed calls.
    SetLive(b, false);
    routines_.StopAll(b);
    invokes_.Cancel(b);
}

Object* World::Instantiate(const Template& t, vec3 position, quat rotation, Transform* parent) {
    if (!t) return nullptr;
    return t.source()->Instantiate(*this, parent, &position, &rotation);
}

Object* World::Instantiate(const Template& t, Transform* parent) {
    if (!t) return nullptr;
    return t.source()->Instantiate(*this, parent, nullptr, nullptr);
}

void World::KeepAcrossLoads(Object& object) {
    Object& root = object.transform_.root().object();
    if (root.scene_ == kKeptScene) return;
    RemoveRoot(root);
    SetSubtreeScene(root, kKeptScene);
    AddRoot(root);
}

// ---------------------------------------------------------------- hierarchy

SceneRecord* World::sceneRecord(int handle) {
    for (SceneRecord& s : scenes_)
        if (s.handle == handle) return &s;
    return nullptr;
}

const SceneRecord* World::scene(int handle) const { return const_cast<World*>(this)->sceneRecord(handle); }

void World::AddRoot(Object& o) {
    SceneRecord* s = sceneRecord(o.scene_);
    if (!s) s = sceneRecord(o.scene_ = activeScene_);
    o.rootIndex_ = int(s->roots.size());
    s->roots.push_back(&o);
}

// The roots after it move up one place.
void World::RemoveRoot(Object& o) {
    if (o.rootIndex_ < 0) return;
    std::vector<Object*>& roots = sceneRecord(o.scene_)->roots;
    const size_t from = size_t(o.rootIndex_);
    roots.erase(roots.begin() + std::ptrdiff_t(from));
    for (size_t i = from; i < roots.size(); ++i) roots[i]->rootIndex_ = int(i);
    o.rootIndex_ = -1;
}

// The roots among objects leave their scenes together, in one pass over each scene's roots, so
// that ending many roots takes time in proportion to their number; the others keep their order.
void World::RemoveRoots(const std::vector<Object*>& objects) {
    struct Gap {
        SceneRecord* scene;
        size_t first;  // the first place emptied
    };
    std::vector<Gap> gaps;
    for (Object* o : objects) {
        if (o->rootIndex_ < 0) continue;
        SceneRecord* s = sceneRecord(o->scene_);
        const size_t at = size_t(o->rootIndex_);
        s->roots[at] = nullptr;
        o->rootIndex_ = -1;
        auto gap = std::find_if(gaps.begin(), gaps.end(), [s](const Gap& g) { return g.scene == s; });
        if (gap == gaps.end())
            gaps.push_back({s, at});
        else
            gap->first = std::min(gap->first, at);
    }
    for (const Gap& g : gaps) {
        std::vector<Object*>& roots = g.scene->roots;
        roots.erase(std::remove(roots.begin() + std::ptrdiff_t(g.first), roots.end(), nullptr), roots.end());
        for (size_t i = g.first; i < roots.size(); ++i) roots[i]->rootIndex_ = int(i);
    }
}

int World::RootIndex(const Object& root) const { return root.rootIndex_; }

void World::SetSubtreeScene(Object& o, int scene) {
    o.scene_ = scene;
    for (Transform* c : o.transform_.children_) SetSubtreeScene(c->object(), scene);
}

void World::Reparent(Object& object, Object* parent) {
    RemoveRoot(object);
    object.transform_.DetachFromParent();
    if (parent) {
        object.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&object.transform_);
        SetSubtreeScene(object, parent->scene_);
    } else {
        AddRoot(object);
    }
    if (object.built_) RefreshActive(object);
}

// ---------------------------------------------------------------- activation

void World::RefreshActive(Object& object) {
    if (activationDepth_ >= int(activationScratch_.size())) activationScratch_.emplace_back();
    std::vector<Object*>& changed = activationScratch_[activationDepth_++];
    changed.clear();
    // First settle every flag of the subtree, parents before children, then run the callbacks.
    auto settle = [&](Object& o, auto& self) -> void {
        const Transform* p = o.transform_.parent_;
        bool active = o.built_ && o.activeSelf_ && (!p || p->object().activeInHierarchy_);
        if (active == o.activeInHierarchy_) return;
        o.activeInHierarchy_ = active;
        changed.push_back(&o);
        for (Transform* c : o.transform_.children_) self(c->object(), self);
    };
    settle(object, settle);
    // Callbacks may change the hierarchy again; each step below reads the state as it is now.
    for (size_t i = 0; i < changed.size(); ++i) {
        Object& o = *changed[i];
        for (size_t k = 0; k < o.components_.size(); ++k)
            if (auto* b = dynamic_cast<Behaviour*>(o.components_[k].get())) RefreshBehaviour(*b);
    }
    --activationDepth_;
}

void World::RefreshBehaviour(Behaviour& b) {
    Object& o = b.object();
    // Read before Awake: a behaviour destroyed during its own Awake still gets its OnEnable (and so
    // its OnDisable at the end of the frame); one destroyed before is not woken at all.
    const bool destroying = b.destroying_;
    if (o.activeInHierarchy_ && !b.awoken_ && !destroying) {
        b.awoken_ = true;
        if (b.Overrides(kHookAwake)) Guard(b, "Awake", [&] { b.Awake(); });
    }
    bool want = o.activeInHierarchy_ && b.enabled_ && b.awoken_ && !destroying;
    if (want != b.onEnabled_) {
        b.onEnabled_ = want;
        SetLive(b, want);
        if (want) {
            if (b.Overrides(kHookOnEnable)) Guard(b, "OnEnable", [&] { b.OnEnable(); });
        } else {
            if (b.Overrides(kHookOnDisable)) Guard(b, "OnDisable", [&] { b.OnDisable(); });
        }
    }
    if (!o.activeInHierarchy_) {
        routines_.StopAll(b);
        invokes_.Cancel(b);
    }
}

// ---------------------------------------------------------------- dispatch

void World::SetLive(Behaviour& b, bool live) {
    live = live && !b.destroying_;
    if (b.live_ == live) return;
    b.live_ = live;
    if (live) {
        if (!b.started_) {
            if (!b.startQueued_) {
                b.startQueued_ = true;
                pendingStarts_.emplace_back(&b);
            }
            return;
        }
        if (b.Overrides(kHookUpdate)) AddTo(kUpdate, b);
        if (b.Overrides(kHookLateUpdate)) AddTo(kLateUpdate, b);
        if (b.Overrides(kHookFixedUpdate)) AddTo(kFixedUpdate, b);
    } else {
        for (int l = 0; l < kListCount; ++l) RemoveFrom(List(l), b);
    }
}

void World::AddTo(List list, Behaviour& b) {
    if (b.listIndex_[list] >= 0) return;
    b.listIndex_[list] = int(lists_[list].items.size());
    lists_[list].items.push_back(&b);
}

void World::RemoveFrom(List list, Behaviour& b) {
    int i = b.listIndex_[list];
    if (i < 0) return;
    lists_[list].items[i] = nullptr;
    lists_[list].holes++;
    b.listIndex_[list] = -1;
    if (!lists_[list].iterating) Compact(list);
}

void World::Compact(List list) {
    DispatchList& d = lists_[list];
    if (d.holes == 0) return;
    size_t kept = 0;
    for (Behaviour* b : d.items)
        if (b) {
            b->listIndex_[list] = int(kept);
            d.items[kept++] = b;
        }
    d.items.resize(kept);
    d.holes = 0;
}

template <class F>
void World::Dispatch(List list, const char* hook, F&& call) {
    DispatchList& d = lists_[list];
    ++d.iterating;
    // Behaviours enabled during the pass are appended and wait for the next frame's pass, so a
    // behaviour that toggles itself cannot keep a pass going for ever.
    const size_t count = d.items.size();
    for (size_t i = 0; i < count; ++i)
        if (Behaviour* b = d.items[i]) {
            try {
                call(*b);
            } catch (const std::exception& e) {
                LogError(std::string(hook) + " of " + b->DisplayName() + " failed: " + e.what());
            }
        }
    if (--d.iterating == 0) Compact(list);
}

void World::RunStarts() {
    starting_.swap(pendingStarts_);
    for (const Ref<Behaviour>& entry : starting_) {
        Behaviour* b = entry.Get();
        if (!b) continue;
        b->startQueued_ = false;
        if (!b->live_ || b->started_) continue;
        b->started_ = true;
        if (b->Overrides(kHookStart)) Guard(*b, "Start", [&] { b->Start(); });
        // The entry is checked again: its Start may have unloaded its own scene.
        if (entry && b->live_) {
            b->live_ = false;  // re-enter as live now that it has started
            SetLive(*b, true);
        }
    }
    starting_.clear();
}

void World::RunFixedUpdate() {
    Dispatch(kFixedUpdate, "FixedUpdate", [](Behaviour& b) { b.FixedUpdate(); });
}
void World::RunUpdate() {
    Dispatch(kUpdate, "Update", [](Behaviour& b) { b.Update(); });
}
void World::RunLateUpdate() {
    Dispatch(kLateUpdate, "LateUpdate", [](Behaviour& b) { b.LateUpdate(); });
}

void World::SendApplicationFocus(bool focused) {
    std::vector<Behaviour*> targets;
    FindAll(targets);
    for (Behaviour* b : targets)
        if (b->live_ && b->Overrides(kHookOnApplicationFocus))
            Guard(*b, "OnApplicationFocus", [&] { b->OnApplicationFocus(focused); });
}

bool World::FirstReport(const Component& reporter, std::string_view key) {
    // The generation tells a component apart from a later one in the same slot.
    uint64_t who = uint64_t(reporter.TrackSlot()) << 32 | reporter.TrackGeneration();
    return reported_.emplace(who, std::string(key)).second;
}

void World::ReportContentError(std::string_view message) {
    ++contentErrors_;
    LogError(message);
}

// ---------------------------------------------------------------- destruction

void World::EndBehaviour(Behaviour& b) {
    if (b.onEnabled_) {
        b.onEnabled_ = false;
        if (b.Overrides(kHookOnDisable)) Guard(b, "OnDisable", [&] { b.OnDisable(); });
    }
    if (b.awoken_ && b.Overrides(kHookOnDestroy)) Guard(b, "OnDestroy", [&] { b.OnDestroy(); });
    b.awoken_ = false;
    routines_.StopAll(b);
    invokes_.Cancel(b);
}

void World::FlushDestroys() {
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            Object& o = c->object();
            if (o.destroying_) continue;  // goes with its object below
            if (auto* b = dynamic_cast<Behaviour*>(c)) EndBehaviour(*b);
            routines_.Collect();
            auto& list = o.components_;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it == list.end()) continue;
            std::unique_ptr<Component> doomed = std::move(*it);
            list.erase(it);
            doomed->Retire();
        }
        std::vector<Object*> objects;
        objects.swap(destroyQueue_);
        // The roots among them leave their scenes before any of them ends, all in one pass.
        RemoveRoots(objects);
        for (Object* o : objects) DeleteSubtree(*o);
    }
}

void World::DeleteSubtree(Object& root) {
    std::vector<Object*> subtree;
    auto collect = [&](Object& o, auto& self) -> void {
        subtree.push_back(&o);
        for (Transform* c : o.transform_.children_) self(c->object(), self);
    };
    collect(root, collect);
    for (Object* o : subtree)
        for (size_t k = 0; k < o->components_.size(); ++k)
            if (auto* b = dynamic_cast<Behaviour*>(o->components_[k].get())) EndBehaviour(*b);
    routines_.Collect();
    // Callbacks above may have added children to the dying subtree; they die with it. They may
    // also have made it a root again.
    RemoveRoot(root);
    Free(root);
}

void World::Free(Object& o) {
    // Each object leaves its parent only once its names are recorded, so that dead-reference
    // messages give the path it had.
    while (!o.transform_.children_.empty()) Free(o.transform_.children_.back()->object());
    for (auto& c : o.components_) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            routines_.StopAll(*b);
            SetLive(*b, false);
        }
        c->Retire();
    }
    routines_.Collect();
    o.transform_.Retire();
    o.Retire();
    o.transform_.DetachFromParent();
    size_t i = o.ownerIndex_;
    std::unique_ptr<Object> doomed = std::move(owned_[i]);
    if (i + 1 != owned_.size()) {
        owned_[i] = std::move(owned_.back());
        owned_[i]->ownerIndex_ = i;
    }
    owned_.pop_back();
}

// ---------------------------------------------------------------- scenes and lookup

int World::CreateScene(std::string path, int buildIndex) {
    int handle = nextScene_++;
    scenes_.push_back(SceneRecord{handle, std::move(path), buildIndex, {}});
    return handle;
}

void World::UnloadScene(int handle) {
    if (handle == kKeptScene) return;
    SceneRecord* s = sceneRecord(handle);
    if (!s) return;
    // OnDestroy may create objects in the scene being unloaded; they end with it. A few passes
    // settle any sane chain of such creations.
    for (int pass = 0; pass < 8; ++pass) {
        s = sceneRecord(handle);
        if (!s || s->roots.empty()) break;
        std::vector<Object*> roots = s->roots;
        for (Object* r : roots) Destroy(*r);
        FlushDestroys();
    }
    s = sceneRecord(handle);
    if (s && !s->roots.empty()) {
        LogError("unloading scene '" + s->path + "': objects kept creating objects while it ended; they are kept");
        return;
    }
    std::erase_if(scenes_, [handle](const SceneRecord& r) { return r.handle == handle; });
    if (activeScene_ == handle) {
        // New objects need a scene: the most recent one left, or a fresh empty one.
        activeScene_ = scenes_.back().handle != kKeptScene ? scenes_.back().handle : CreateScene("", -1);
    }
}

Object* World::FindWithTag(std::string_view tag) const {
    Object* found = nullptr;
    ForEachObject([&](Object& o) {
        if (!found && o.CompareTag(tag)) found = &o;
    });
    return found;
}

Object* World::FindPath(std::string_view path) const {
    if (path.starts_with('/')) path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (const SceneRecord& s : scenes_)
        for (Object* root : s.roots) {
            if (root->destroying_ || !root->built_ || root->name() != first) continue;
            if (slash == std::string_view::npos) return root;
            // Like the roots above, an object already destroyed is no longer found.
            Transform* t = root->transform_.Find(path.substr(slash + 1));
            if (t && t->object().built_ && !t->object().destroying_) return &t->object();
        }
    return nullptr;
}

}  // namespace kw
