// Every input a fuzz target crashed on, kept in tests/fuzz-regressions/<target>/, replayed through the
// target's entry function: fixed faults stay fixed in the plain and the sanitizer builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace fs = std::filesystem;

namespace kw::fuzz {
namespace {

const fs::path kRegressions = fs::path(KEYWAY_SOURCE_DIR) / "tests" / "fuzz-regressions";

std::vector<uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegression : public testing::TestWithParam<Target> {};

}  // namespace

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

namespace {

TEST_P(FuzzRegression, KeptInputsRunCleanly) {
    const fs::path folder = kRegressions / GetParam().name;
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no inputs kept for " << GetParam().name;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        SCOPED_TRACE(e.path().string());
        const std::vector<uint8_t> bytes = ReadBytes(e.path());
        EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// A folder that names no target would never be replayed.
TEST(FuzzRegressionFolders, EachNamesATarget) {
    for (const fs::directory_entry& e : fs::directory_iterator(kRegressions)) {
        if (!e.is_directory()) continue;
        const std::string name = e.path().filename().string();
        bool known = false;
        for (const Target& t : kTargets) known = known || t.name == name;
        EXPECT_TRUE(known) << e.path() << " names no fuzz target";
    }
}

}  // namespace
}  // namespace kw::fuzz
