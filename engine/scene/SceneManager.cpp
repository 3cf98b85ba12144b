/*
 * Builds scene files into a World, switches between them and checks a whole build. PlaceScene does
 * the building for both uses: it parses, places objects, reads fields, and undoes the scene on any
 * new error. LoadScene turns an index of the list set by UseBuild into a path, and LoadScenePath
 * swaps the new scene in for the old ones. LoadSceneAsync only queues a request, which FinishLoads
 * runs through LoadScene. CheckBuild works in a World of its own.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/scene/Builder.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {

int PlaceScene(World& world, Content& content, const std::string& contentPath, int buildIndex, ContentErrors& errors,
               bool check, ContentErrors* warnings) {
    // The list may already hold errors, as when CheckBuild passes the same one for each scene, so
    // failure is judged by growth, not by whether it is empty.
    size_t before = errors.size();
    auto json = content.ReadJson(contentPath, errors);
    if (!json) return -1;
    auto doc = ParseDocument(*json, contentPath, false, content, errors);
    if (!doc) return -1;
    // Build even after parse errors, to report the field errors too; the result is thrown away.
    int handle = world.CreateScene(contentPath, buildIndex);
    std::vector<Object*> roots;
    {
        // Fields are read once all roots are placed. The block ends the builder before the roots
        // can be discarded below.
        Builder builder(world, content, handle, errors);
        for (const ObjectDesc& o : doc->objects) roots.push_back(&builder.Place(*doc, o, nullptr));
        builder.ReadFields();
        if (check) builder.Check(warnings);
    }
    if (errors.size() != before) {
        // Last first, so that each leaves the end of the scene's roots.
        for (auto r = roots.rbegin(); r != roots.rend(); ++r) world.Discard(**r);
        world.UnloadScene(handle);
        return -1;
    }
    return handle;
}

SceneManager::SceneManager(World& world, Content& content) : world_(world), content_(content) {
    world_.SetService<SceneManager>(this);
}

SceneManager::~SceneManager() {
    // Another manager may have registered since; its entry must stay.
    if (world_.service<SceneManager>() == this) world_.SetService<SceneManager>(nullptr);
}

bool SceneManager::UseBuild(const std::string& name, ContentErrors& errors) {
    std::string path = "builds/" + name + ".json";
    size_t before = errors.size();
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
        errors.push_back({path, "", "", "a build is named by a plain name such as \"main\""});
        return false;
    }
    auto json = content_.ReadJson(path, errors);
    if (!json) return false;
    std::vector<std::string> scenes;
    if (!json->is_object() || !json->contains("scenes") || !(*json)["scenes"].is_array()) {
        errors.push_back({path, "", "scenes", "expected {\"scenes\": [\"scenes/NAME.json\", ...]}"});
        return false;
    }
    for (auto it = json->begin(); it != json->end(); ++it)
        if (it.key() != "scenes") errors.push_back({path, "", it.key(), "unknown key"});
    const Json& list = (*json)["scenes"];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_string())
            scenes.push_back(list[i].get<std::string>());
        else
            errors.push_back({path, "", "scenes[" + std::to_string(i) + "]", "expected a scene path"});
    }
    // The new list replaces the old one only after this test, so a failed call keeps the build in
    // use.
    if (errors.size() != before) return false;
    buildName_ = name;
    scenes_ = std::move(scenes);
    return true;
}

bool SceneManager::LoadScene(int buildIndex, ContentErrors* errors) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        ContentError e{"builds/" + buildName_ + ".json", "", "",
                       "there is no scene with build index " + std::to_string(buildIndex) + " (the build has " +
                           std::to_string(sceneCount()) + ")"};
        world_.ReportContentError(e.ToString());
        if (errors) errors->push_back(e);
        return false;
    }
    return LoadScenePath(scenes_[buildIndex], buildIndex, errors);
}

bool SceneManager::LoadScenePath(const std::string& contentPath, int buildIndex, ContentErrors* errors) {
    ContentErrors found;
    // The new scene is placed beside the old ones, which are not unloaded until it has come
    // through without errors.
    int handle = PlaceScene(world_, content_, contentPath, buildIndex, found);
    if (handle < 0) {
        for (const ContentError& e : found) world_.ReportContentError(e.ToString());
        if (errors) errors->insert(errors->end(), found.begin(), found.end());
        return false;
    }
    // The old scenes end first, so their managers leave before the new ones register.
    std::vector<int> old;
    for (const SceneRecord& s : world_.scenes())
        if (s.handle != World::kKeptScene && s.handle != handle) old.push_back(s.handle);
    for (int h : old) world_.UnloadScene(h);
    world_.SetActiveScene(handle);
    // A copy, so the loop does not walk the scene's own list while Build runs.
    std::vector<Object*> roots = world_.scene(handle)->roots;
    for (Object* r : roots) world_.Build(*r);
    return true;
}

// The index is not checked until FinishLoads, where a bad one sets failed. The state is shared
// with the queue, so dropping the returned handle does not cancel the load.
SceneLoad SceneManager::LoadSceneAsync(int buildIndex) {
    SceneLoad load;
    load.state_ = std::make_shared<SceneLoad::State>();
    load.state_->buildIndex = buildIndex;
    pending_.push_back(load.state_);
    return load;
}

void SceneManager::FinishLoads() {
    if (pending_.empty()) return;
    // Taken out first, so a request made while a scene loads goes into the emptied list and waits
    // for the next call.
    auto requests = std::move(pending_);
    pending_.clear();
    for (auto& r : requests) {
        r->failed = !LoadScene(r->buildIndex);
        r->done = true;
    }
}

// Gives -1 with no active scene, and also for a scene loaded by path without an index.
int SceneManager::activeBuildIndex() const {
    const SceneRecord* s = world_.scene(world_.activeScene());
    return s ? s->buildIndex : -1;
}

namespace {
// Each entry once: a template's findings are met in the template and again in each copy of it.
ContentErrors Unique(ContentErrors& found) {
    // Keeps the first of equal entries, in order, and moves them out of found, which is not to be
    // read afterwards.
    ContentErrors unique;
    for (ContentError& e : found)
        if (std::find(unique.begin(), unique.end(), e) == unique.end()) unique.push_back(std::move(e));
    return unique;
}
}  // namespace

ContentErrors CheckBuild(Content& content, const std::string& buildName, ContentErrors* warnings) {
    ContentErrors warned;
    ContentErrors errors = content.projectErrors();
    // Declared before the manager so that it outlives it: the manager's destructor still calls
    // into the world.
    World scratch;
    SceneManager scenes(scratch, content);
    if (!scenes.UseBuild(buildName, errors)) return errors;
    for (int i = 0; i < scenes.sceneCount(); ++i) {
        int handle = PlaceScene(scratch, content, scenes.scenePaths()[i], i, errors, true, &warned);
        if (handle >= 0) scratch.UnloadScene(handle);
    }
    // Build one copy of every template met so far; copies may reach further templates.
    std::set<std::string> checked;
    // Repeats until a pass meets no new path. If building A loads B, the first pass checks A, the
    // second B, and the third ends the loop. LoadedTemplates returns its list by value, so loading
    // more during a pass does not disturb it.
    for (bool more = true; more;) {
        more = false;
        for (const std::string& path : content.LoadedTemplates()) {
            if (!checked.insert(path).second) continue;
            more = true;
            auto t = content.LoadTemplate(path, errors);
            if (!t) continue;
            Builder builder(scratch, content, scratch.activeScene(), errors);
            Object& root = builder.Place(t->document(), t->root(), nullptr);
            builder.ReadFields();
            builder.Check(&warned);
            scratch.Discard(root);
        }
    }
    if (warnings) *warnings = Unique(warned);
    return Unique(errors);
}

}  // namespace kw
