#pragma once
// Reading whole files for loaders, with the reason in error when it fails.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Value.h"

namespace kw {

// The bytes of a regular file; nullopt with "NAME: cannot read the file" in error.
std::optional<std::string> ReadFile(const std::filesystem::path& file, const std::string& displayName,
                                    std::string& error);
// JSON values nested deeper than this are refused: nothing in the formats comes near it, and
// copying a deeper value could exhaust the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text; nullopt with the reason in error (malformed, a number out of range, too deep).
std::optional<Json> ParseJson(const std::string& text, std::string& error);
// The parsed JSON of a file; nullopt with "NAME: cannot read the file" or "NAME: not valid JSON: ..." in error.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, const std::string& displayName, std::string& error);

}  // namespace kw
