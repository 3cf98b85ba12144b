#include "engine/core/Files.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace kw {

std::optional<std::string> ReadFile(const std::filesystem::path& file, const std::string& displayName,
                                    std::string& error) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open() || !in) {
        error = displayName + ": cannot read the file";
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<Json> ReadJsonFile(const std::filesystem::path& file, const std::string& displayName,
                                 std::string& error) {
    auto text = ReadFile(file, displayName, error);
    if (!text) return std::nullopt;
    try {
        return Json::parse(*text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();  // drop the library's "[json.exception.parse_error.101] " prefix
        if (size_t p = what.find("] "); what.starts_with("[json") && p != std::string::npos) what.erase(0, p + 2);
        error = displayName + ": not valid JSON: " + what;
        return std::nullopt;
    }
}

}  // namespace kw
