#pragma once
// A text the test made against its checked-in golden file; LUMETRA_UPDATE_GOLDEN=1 writes
// the text over the file instead, as the pictures' goldens.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lumetra::oldtest {

inline void expectGoldenText(const std::string& text, const std::filesystem::path& path)
{
    if (const char* update = std::getenv("LUMETRA_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path << " is missing (LUMETRA_UPDATE_GOLDEN=1 writes it)";
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, golden) << path;
}

} // namespace lumetra::oldtest
