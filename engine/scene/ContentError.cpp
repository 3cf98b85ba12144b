/*
 * Joins an error's non-empty parts into one line, with "(content)" for an empty file, and a list
 * into one line per error.
 */
#include "engine/scene/ContentError.h"

namespace kw {

std::string ContentError::ToString() const {
    std::string s = file.empty() ? "(content)" : file;
    if (!object.empty()) s += ": object " + object;
    if (!key.empty()) s += ": key '" + key + "'";
    return s + ": " + message;
}

std::string Describe(const ContentErrors& errors) {
    std::string s;
    for (const ContentError& e : errors) s += e.ToString() + "\n";
    return s;
}

}  // namespace kw
