/*
 * Finds, reads and remembers content below one root folder: the project settings, templates,
 * assets and the results of file checks. The constructor reads project.json at once, so layer
 * names and tags are in place before a template can be loaded. LoadTemplate hands this object to
 * ParseDocument, so loading can come back into it for nested templates, and templatesInProgress_
 * stops a cycle. Results are kept by path, for assets and checks together with their kind, so a
 * later change on disk does not affect what is already held.
 */
#include "engine/scene/Content.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "engine/core/Files.h"
#include "engine/core/Layers.h"
#include "engine/scene/Document.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {

namespace {

// The assets the engine makes itself, by name after "builtin:": the meshes, the beep and the UI
// face. Any other "builtin:" path is an error, never a file to open.
constexpr std::string_view kBuiltinPrefix = "builtin:";
constexpr std::string_view kBuiltinAssets[] = {"cube",     "plane", "sphere", "capsule",
                                               "cylinder", "cone",  "beep",   "sans"};

std::string BuiltinAssetList() {
    std::string list;
    for (std::string_view name : kBuiltinAssets) list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

// The map is made on the first call, so a decoder can be registered even during static
// initialization. All Content objects share it.
std::map<std::string, Content::FileDecoder>& FileDecoders() {
    static std::map<std::string, Content::FileDecoder> decoders;
    return decoders;
}

const char* const kBuiltInTags[] = {"Untagged", "MainCamera", "Player", "Respawn", "Finish", "EditorOnly"};

}  // namespace

Content::Content(std::filesystem::path root) : root_(std::move(root)) { ReadProject(); }

Content::~Content() = default;

// Works on the text of the path alone and does not touch the disk, so the returned file may not
// exist.
std::optional<std::filesystem::path> Content::Resolve(std::string_view contentPath, std::string* why) const {
    std::filesystem::path p(contentPath);
    auto refuse = [&](const char* reason) -> std::optional<std::filesystem::path> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (contentPath.empty()) return refuse("the path is empty");
    // On Windows "C:door.json" has a root name without being absolute, hence the second test.
    if (p.is_absolute() || p.has_root_name()) return refuse("content paths are relative to the content folder");
    // Whole parts are compared: "a/../b" is refused, while a file named "a..b" passes.
    for (const auto& part : p)
        if (part == "..") return refuse("content paths may not leave the content folder");
    return root_ / p;
}

std::optional<Json> Content::ReadJson(const std::string& contentPath, ContentErrors& errors) const {
    std::string why;
    auto file = Resolve(contentPath, &why);
    if (!file) {
        errors.push_back({contentPath, "", "", why});
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        errors.push_back({contentPath, "", "", "cannot open " + file->string()});
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (auto parsed = ParseJson(text.str(), why)) return parsed;
    errors.push_back({contentPath, "", "", "malformed JSON: " + why});
    return std::nullopt;
}

void Content::ReadProject() {
    std::error_code ec;
    // The project file is optional. The error_code overload makes a failed lookup count as absent
    // instead of throwing.
    if (!std::filesystem::exists(root_ / "project.json", ec)) return;
    auto json = ReadJson("project.json", projectErrors_);
    if (!json) return;
    auto fail = [&](std::string key, std::string message) {
        projectErrors_.push_back({"project.json", "", std::move(key), std::move(message)});
    };
    if (!json->is_object()) return fail("", "expected an object with \"layers\" and \"tags\"");
    // A bad entry is recorded and the loop goes on, so one read reports all the problems and still
    // applies the good entries.
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (it.key() == "format") {
            if (*it != "keyway-project/1") fail("format", "expected \"keyway-project/1\"");
        } else if (it.key() == "layers") {
            if (!it->is_object()) {
                fail("layers", "expected an object of layer numbers to names");
                continue;
            }
            for (auto l = it->begin(); l != it->end(); ++l) {
                int index = -1;
                try {
                    size_t used = 0;
                    index = std::stoi(l.key(), &used);
                    // std::stoi stops at the first character that is no digit: "3abc" gives 3 with
                    // one character used out of five, and is turned down. Text without a number,
                    // or one too large for int, throws and leaves index at -1.
                    if (used != l.key().size()) index = -1;
                } catch (...) {
                }
                if (index < 0 || index >= Layers::kCount || !l->is_string())
                    fail("layers." + l.key(), "expected a layer number 0 to 31 with a name");
                else
                    Layers::SetName(index, l->get<std::string>());
            }
        } else if (it.key() == "tags") {
            if (!it->is_array()) {
                fail("tags", "expected a list of tag names");
                continue;
            }
            for (const Json& t : *it) {
                if (t.is_string())
                    tags_.insert(t.get<std::string>());
                else
                    fail("tags", "expected a tag name, got " + DescribeJsonType(t));
            }
        } else {
            fail(it.key(), "unknown key");
        }
    }
}

bool Content::IsKnownTag(const std::string& tag) const {
    // With no tags listed, every tag is accepted. Once the project lists one, a tag must be listed
    // or built in.
    if (tags_.empty()) return true;
    for (const char* t : kBuiltInTags)
        if (tag == t) return true;
    return tags_.count(tag) > 0;
}

std::shared_ptr<const TemplateAsset> Content::LoadTemplate(const std::string& contentPath, ContentErrors& errors) {
    // This may return null for a template that failed before, without adding an error again.
    if (auto it = templates_.find(contentPath); it != templates_.end()) return it->second;
    // If A places B and B places A, the second request for A arrives while the first is still
    // parsing and ends here.
    if (templatesInProgress_.count(contentPath)) {
        errors.push_back({contentPath, "", "template", "the template places a copy of itself"});
        return nullptr;
    }
    templatesInProgress_.insert(contentPath);
    size_t before = errors.size();
    std::shared_ptr<TemplateAsset> asset;
    // Errors from nested templates land in the same list, so comparing its size rejects a template
    // whose nested ones failed too.
    if (auto json = ReadJson(contentPath, errors))
        if (auto doc = ParseDocument(*json, contentPath, true, *this, errors); doc && errors.size() == before)
            asset = std::make_shared<TemplateAsset>(contentPath, std::move(*doc), *this);
    templatesInProgress_.erase(contentPath);
    templates_[contentPath] = asset;  // a broken template is reported once and remembered as broken
    return asset;
}

std::shared_ptr<const TemplateAsset> Content::LoadTemplateFor(const std::string& contentPath, ContentErrors& errors,
                                                              const ContentError& where) {
    size_t before = errors.size();
    auto t = LoadTemplate(contentPath, errors);
    if (t) return t;
    // Errors about the template file as a whole belong to the place that names it.
    bool placed = false;
    // Only errors added by this call are looked at. A missing template file, say, has no object or
    // key, so it is moved to the field that names the template; errors deeper inside keep their
    // own place.
    for (size_t i = before; i < errors.size(); ++i) {
        ContentError& e = errors[i];
        if (e.file == contentPath && e.object.empty() && e.key.empty()) {
            e = ContentError{where.file, where.object, where.key, "template " + contentPath + ": " + e.message};
            placed = true;
        }
    }
    if (!placed) {
        ContentError e = where;
        // No new errors means the template was remembered as broken, so this place still gets a
        // message of its own.
        e.message = "template " + contentPath + (errors.size() == before ? " cannot be loaded" : " has errors");
        errors.push_back(std::move(e));
    }
    return nullptr;
}

std::vector<std::string> Content::LoadedTemplates() const {
    std::vector<std::string> paths;
    // Broken templates are held as null and left out.
    for (const auto& [path, t] : templates_)
        if (t) paths.push_back(path);
    return paths;
}

std::shared_ptr<const void> Content::LoadAsset(const std::string& contentPath, std::type_index kind,
                                               const FieldReader::AssetLoad& load, std::string& error) {
    // The kind is part of the key, so one path loaded as two kinds gives two separate assets.
    auto key = std::make_pair(kind, contentPath);
    if (auto it = assets_.find(key); it != assets_.end()) return it->second;
    std::string file = contentPath;
    if (contentPath.starts_with(kBuiltinPrefix)) {
        if (std::find(std::begin(kBuiltinAssets), std::end(kBuiltinAssets),
                      contentPath.substr(kBuiltinPrefix.size())) == std::end(kBuiltinAssets)) {
            error = "'" + contentPath + "' is not a built-in asset (there are " + BuiltinAssetList() + ")";
            return nullptr;
        }
    } else {
        auto resolved = Resolve(contentPath, &error);
        if (!resolved) return nullptr;
        file = resolved->string();
    }
    // A built-in asset reaches load with its "builtin:" name, any other with the resolved file
    // path.
    auto asset = load(file, error);
    // A failure is not kept, so the next request tries again, unlike with templates.
    if (asset) assets_[key] = asset;
    return asset;
}

void Content::SetFileDecoder(const std::string& kind, FileDecoder decode) { FileDecoders()[kind] = std::move(decode); }

bool Content::CheckFile(const std::string& kind, const std::string& path, std::string& error) {
    auto key = std::make_pair(kind, path);
    auto it = checkedFiles_.find(key);
    if (it == checkedFiles_.end()) {
        std::string why;
        auto decoder = FileDecoders().find(kind);
        // An empty reason stands for success, so a decoder that fails without giving one gets a
        // default text. A kind with no decoder passes unchecked.
        if (decoder != FileDecoders().end() && !decoder->second(*this, path, why) && why.empty())
            why = "cannot be read";
        it = checkedFiles_.emplace(std::move(key), std::move(why)).first;
    }
    // Success and failure are both remembered, and success clears whatever error held before.
    error = it->second;
    return error.empty();
}

}  // namespace kw
