/*
 * Creates a randomly named folder when constructed, lets a test write text files below it, and
 * deletes the whole tree when destroyed.
 */
#pragma once
// A content folder in the temp directory for one test, removed afterwards.
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/TextFiles.h"

namespace kw::test {

class TempContent {
public:
    TempContent() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("keyway-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_);
    }
    ~TempContent() {
        // With an error_code a failed removal is ignored; a filesystem_error thrown from a
        // destructor would end the whole test run.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A copy's destructor would delete the folder while the other still uses it.
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path Write(const std::string& contentPath, const std::string& text) const {
        auto file = root_ / contentPath;
        WriteText(file, text);
        return file;
    }

private:
    std::filesystem::path root_;
};

}  // namespace kw::test
