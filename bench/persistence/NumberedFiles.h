#pragma once
// A fresh temporary folder holding one small file per number, removed with everything in
// it when the fixture goes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumetra::bench {

struct NumberedFiles {
    // One file for each number from first to last, named by the printf format (which
    // begins with "/").
    NumberedFiles(int first, int last, const char* format)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = pattern;
        for (int i = first; i <= last; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, format, i);
            std::ofstream(path + name) << "x";
        }
    }
    ~NumberedFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    NumberedFiles(const NumberedFiles&) = delete;
    NumberedFiles& operator=(const NumberedFiles&) = delete;

    std::string path;
};

} // namespace lumetra::bench
