#include "persistence/streams/FStream.h"
#include "persistence/archives/SettingsFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumetra {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest()
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        std::filesystem::path parent = base ? base : "/tmp";
        std::filesystem::create_directories(parent);
        std::string pattern = (parent / "settings-file-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        target = (root / "file.bin").string();
        std::ofstream(target) << "old";
    }
    ~SettingsFileTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string contents() const
    {
        std::ifstream in(target);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string temporary() const { return target + ".tmp" + std::to_string(getpid()); }

    std::filesystem::path root;
    std::string target;
};

bool writeNew(FStream& stream) { return stream.write("new", 3) == 3; }

TEST_F(SettingsFileTest, ASuccessfulWriteReplacesTheFile)
{
    std::string reason = "unchanged";
    EXPECT_TRUE(saveSettingsFile(target, writeNew, &reason));
    EXPECT_EQ(contents(), "new");
    EXPECT_FALSE(std::filesystem::exists(temporary()));
}

TEST_F(SettingsFileTest, AFailureKeepsTheOldFileAndSaysWhy)
{
    std::string reason;
    EXPECT_FALSE(saveSettingsFile(target, [](FStream&) { return false; }, &reason));
    EXPECT_EQ(contents(), "old");
    EXPECT_EQ(reason, "The data could not be written.");
    EXPECT_FALSE(std::filesystem::exists(temporary()));

    reason.clear();
    EXPECT_FALSE(saveSettingsFile("", writeNew, &reason));
    EXPECT_FALSE(reason.empty());
}

TEST_F(SettingsFileTest, WhatAlreadyHasTheTemporaryNameIsNotRemoved)
{
    std::filesystem::create_directories(temporary());
    std::string reason;
    EXPECT_FALSE(saveSettingsFile(target, writeNew, &reason));
    EXPECT_EQ(reason.rfind("The file could not be created: ", 0), 0u) << reason;
    EXPECT_EQ(contents(), "old");
    EXPECT_TRUE(std::filesystem::is_directory(temporary()));
}

} // namespace
} // namespace lumetra
