/*
 * Reads files whole and parses JSON, turning each expected failure into nullopt plus a reason.
 */
#include "engine/core/Files.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace kw {

std::optional<std::string> ReadFile(const std::filesystem::path& file, const std::string& displayName,
                                    std::string& error) {
    std::error_code ec;
    std::ifstream in;
    // With the error_code overload a missing path gives false instead of throwing, and a
    // directory, which some platforms let a stream open, is turned away.
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open() || !in) {
        error = displayName + ": cannot read the file";
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<Json> ParseJson(const std::string& text, std::string& error) {
    struct TooDeep {};
    try {
        return Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            // Throwing ends the parse at once, where returning false would merely drop the value
            // and read on. Depths 0 to 255 pass, so a 257th nested level is refused.
            if (depth >= kMaxJsonDepth) throw TooDeep{};  // depth counts from 0 at the outermost value
            return true;
        });
    } catch (const TooDeep&) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } catch (const Json::exception& e) {
        error = e.what();  // without the library's "[json.exception.parse_error.101] " prefix
        if (size_t p = error.find("] "); error.starts_with("[json") && p != std::string::npos) error.erase(0, p + 2);
    }
    return std::nullopt;
}

std::optional<Json> ReadJsonFile(const std::filesystem::path& file, const std::string& displayName,
                                 std::string& error) {
    auto text = ReadFile(file, displayName, error);
    if (!text) return std::nullopt;
    // ReadFile's error already carries the name, so just the parser's reason gets it added.
    std::string why;
    if (auto parsed = ParseJson(*text, why)) return parsed;
    error = displayName + ": not valid JSON: " + why;
    return std::nullopt;
}

}  // namespace kw
