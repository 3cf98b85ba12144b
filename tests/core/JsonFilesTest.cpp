// Reading JSON content: malformed text, numbers beyond a double's range and values nested deeper
// than the limit are errors naming the file, never a crash or an exception out of the reader.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "tests/support/TextFiles.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

std::string Nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

TEST(JsonFiles, BadTextIsAnErrorNamingTheFile) {
    const fs::path file = fs::temp_directory_path() / ("keyway-json-" + std::to_string(::getpid()) + ".json");
    struct Case {
        std::string text;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {R"({"at": 1.5, "list": [1, 2]})", ""},
        {Nested(kMaxJsonDepth), ""},
        {Nested(kMaxJsonDepth + 1), "data.json: not valid JSON: nested deeper than 256 levels"},
        {Nested(100000), "data.json: not valid JSON: nested deeper than 256 levels"},
        {R"({"x": [1e309]})", "data.json: not valid JSON: number overflow parsing '1e309'"},
        {R"({"x": -1e309})", "data.json: not valid JSON: number overflow parsing '-1e309'"},
        {R"({"x": )", "data.json: not valid JSON: parse error at line 1, column 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        test::WriteText(file, c.text);
        std::string error;
        std::optional<Json> read = ReadJsonFile(file, "data.json", error);
        EXPECT_EQ(read.has_value(), *c.error == 0);
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
    fs::remove(file);
}

}  // namespace
}  // namespace kw
