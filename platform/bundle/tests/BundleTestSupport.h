#pragma once
// Temporary folders and bundle layouts for the bundle tests.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumetra::bundle::testing {

namespace fs = std::filesystem;

// A new empty folder below the test's temporary folder, removed on destruction.
struct TempFolder {
    explicit TempFolder(const char* name)
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        path = fs::path(base ? base : "/tmp") / (std::string(name) + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string text() const { return path.string(); }
    fs::path path;
};

} // namespace lumetra::bundle::testing
