#pragma once
// The user's folders (XDG), the temporary folder and the bundle's "Contents" in a folder
// of the benchmark run's own, so that no run touches the real home.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace lumetra::bench {

inline void isolateFolders()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    for (const char* sub : {"config", "data", "tmp"})
        std::filesystem::create_directories(root / sub);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    ::setenv("LUMETRA_CONTENTS", (root / "Contents").c_str(), 1);
}

} // namespace lumetra::bench
