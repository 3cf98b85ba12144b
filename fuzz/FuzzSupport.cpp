/*
 * Gives the process one temporary mirror of the content folder and writes inputs into it. The
 * first ScratchContent call builds the mirror, and later calls reuse it. WriteInput replaces the
 * file at its path, so a later input there takes the place of the earlier one.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/app/EngineTypes.h"

namespace fs = std::filesystem;

namespace kw::fuzz {

namespace {

fs::path RealContent() {
    if (const char* dir = std::getenv("KEYWAY_FUZZ_CONTENT"); dir && *dir) return dir;
    return KEYWAY_CONTENT_DIR;
}

// Mirrors real into scratch: folders anew, files as links.
void Mirror(const fs::path& real, const fs::path& scratch) {
    fs::create_directories(scratch);
    for (const fs::directory_entry& e : fs::directory_iterator(real)) {
        const fs::path to = scratch / e.path().filename();
        // Link targets are made absolute because a relative one would be looked up from the link's
        // own folder.
        if (e.is_directory())
            Mirror(e.path(), to);
        else
            fs::create_symlink(fs::absolute(e.path()), to);
    }
}

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "keyway-fuzz-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so pattern then holds the real folder
        // name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("fuzz: cannot make a scratch folder in " + pattern);
        root_ = pattern;
        const fs::path real = RealContent();
        if (!fs::is_directory(real)) throw std::runtime_error("fuzz: no content folder at " + real.string());
        Mirror(real, root_);
    }
    ~Scratch() {
        std::error_code ec;
        // Removes the links and not their targets; the error code keeps a failure from throwing
        // out of the destructor.
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

}  // namespace

const fs::path& ScratchContent() {
    static const Scratch scratch;
    return scratch.root();
}

fs::path WriteInput(const std::string& contentPath, const uint8_t* data, size_t size) {
    const fs::path file = ScratchContent() / contentPath;
    fs::create_directories(file.parent_path());
    fs::remove(file);  // never write through a link into the real content
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Flushing brings a failed write to light before a loader opens the file.
    if (!out.flush()) throw std::runtime_error("fuzz: cannot write " + file.string());
    return file;
}

void RegisterTypes() {
    static const bool once = (RegisterEngineTypes(), true);
    (void)once;
}

}  // namespace kw::fuzz
