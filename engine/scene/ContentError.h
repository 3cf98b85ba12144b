#pragma once
// A problem in a content file, located by file, object path and key.
#include <stdexcept>
#include <string>
#include <vector>

namespace kw {

struct ContentError {
    std::string file;    // content path, e.g. "scenes/menu.json"
    std::string object;  // object path within the file, e.g. "/Canvas/Pause"; empty for the file itself
    std::string key;     // e.g. "components[1].closePos"; empty when the whole object or file is meant
    std::string message;

    // "scenes/menu.json: object /Canvas/Pause: key 'components[1].closePos': expected a number, got a string"
    std::string ToString() const;
    bool operator==(const ContentError&) const = default;
};

using ContentErrors = std::vector<ContentError>;

std::string Describe(const ContentErrors& errors);

}  // namespace kw
