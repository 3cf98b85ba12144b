#pragma once
// The content folder: scene, template and build-list files by content path, the project's layers
// and tags, and caches of parsed templates and loaded assets. Content paths are relative to the
// folder and may not leave it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>

#include "engine/core/TypeInfo.h"
#include "engine/scene/ContentError.h"

namespace kw {

struct Document;
class TemplateAsset;

class Content {
public:
    // Reads project.json (layers and tags) if the folder has one.
    explicit Content(std::filesystem::path root);
    ~Content();

    const std::filesystem::path& root() const { return root_; }
    // The file behind a content path; nullopt (with a reason) for absolute paths or ones with "..".
    std::optional<std::filesystem::path> Resolve(std::string_view contentPath, std::string* why = nullptr) const;
    // Parses a JSON content file; nullopt after adding an error naming the file.
    std::optional<Json> ReadJson(const std::string& contentPath, ContentErrors& errors) const;

    // A parsed template, shared by every copy; nullptr after adding errors.
    std::shared_ptr<const TemplateAsset> LoadTemplate(const std::string& contentPath, ContentErrors& errors);
    // The same, for a template named by a file's key: a missing or unreachable template is reported
    // at that place (where), its inner errors at their own.
    std::shared_ptr<const TemplateAsset> LoadTemplateFor(const std::string& contentPath, ContentErrors& errors,
                                                         const ContentError& where);
    // A loaded asset of one kind, shared; nullptr with a reason in error.
    std::shared_ptr<const void> LoadAsset(const std::string& contentPath, std::type_index kind,
                                          const FieldReader::AssetLoad& load, std::string& error);

    // How a kind of content file that string fields name (FieldInfo::fileKind) is read, for checks:
    // true when the path names no content file (a built-in, a render texture) or one that decodes,
    // false with the reason in error. The module that reads such files registers the decoder.
    using FileDecoder = std::function<bool(const Content& content, const std::string& path, std::string& error)>;
    static void SetFileDecoder(const std::string& kind, FileDecoder decode);
    // Decodes the file a string field names with its kind's decoder, once per kind and path; true
    // when no decoder is registered for the kind.
    bool CheckFile(const std::string& kind, const std::string& path, std::string& error);

    // Tags every object may carry plus the project's own. Empty project list: any tag is accepted.
    bool IsKnownTag(const std::string& tag) const;
    const ContentErrors& projectErrors() const { return projectErrors_; }
    // Every template path loaded so far, for checks.
    std::vector<std::string> LoadedTemplates() const;

private:
    void ReadProject();

    std::filesystem::path root_;
    std::set<std::string> tags_;
    ContentErrors projectErrors_;
    std::map<std::string, std::shared_ptr<TemplateAsset>> templates_;
    std::set<std::string> templatesInProgress_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> assets_;
    std::map<std::pair<std::string, std::string>, std::string> checkedFiles_;  // kind and path: error, "" when good
};

}  // namespace kw
