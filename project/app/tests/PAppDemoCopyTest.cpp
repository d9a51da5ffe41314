// The demo that a shard's later cases copy from its first: the bytes the session program makes at
// the copy's own path, and a demo made afresh whenever the making would see other inputs.
#include "project/app/tests/AppFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// (One read: a character at a time is most of the copies' cost in the sanitized tree.)
std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string bytes(in ? size_t(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return in ? bytes : std::string();
}

// The files below `folder` by their relative paths, with every `from` in them written as `to`.
std::map<std::string, std::string> filesOf(const fs::path& folder, const std::string& from, const std::string& to)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        if (!entry.is_regular_file()) {
            files[name + "/"] = "";
            continue;
        }
        std::string bytes = bytesOf(entry.path());
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
            bytes.replace(at, from.size(), to);
        files[name] = bytes;
    }
    return files;
}

// A variable set for the test and put back after it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* was = std::getenv(name))
            was_ = was;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

// A shard's folder of the test's own, beside the case's folders (so that what it keeps is no
// input of the demos), and no check of the copies.
class DemoCopies : public ::testing::Test {
protected:
    DemoCopies()
        : shard_(makeShard()), shardVariable_("LUMETRA_TEST_SHARD_FOLDER", shard_.c_str()),
          checkVariable_("LUMETRA_TEST_CHECK_DEMO_COPIES", nullptr)
    {
    }
    ~DemoCopies() override
    {
        std::error_code ignored;
        fs::remove_all(shard_, ignored);
    }

    static fs::path makeShard()
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        std::string pattern = (fs::path(base ? base : "/tmp") / "demo-shard-XXXXXX").string();
        return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }

    // The first demo of the shard, made and kept; its folder then removed, so that it is no
    // file beside the next. (A demo made while the plug-ins are examined is not kept: one
    // outside the shard examines them first, in a tree whose cache is new.)
    void makeTheFirst()
    {
        ASSERT_FALSE(shard_.empty());
        {
            ScopedVariable noShard("LUMETRA_TEST_SHARD_FOLDER", nullptr);
            ASSERT_FALSE(makeDemoProject(folders.root() / "warm").empty());
            fs::remove_all(folders.root() / "warm");
        }
        ASSERT_FALSE(makeDemoProject(folders.root() / "demo").empty());
        EXPECT_EQ(lastDemoSource(), DemoSource::Made) << "the shard's first demo";
        fs::remove_all(folders.root() / "demo");
    }

    AppFolders folders;

private:
    fs::path shard_;
    ScopedVariable shardVariable_;
    ScopedVariable checkVariable_;
};

TEST_F(DemoCopies, ALaterDemoAtAPathOfTheSameLengthIsCopiedAsTheSessionProgramWouldMakeItThere)
{
    makeTheFirst();
    const fs::path copied = folders.root() / "demb";
    const std::string project = makeDemoProject(copied);
    ASSERT_EQ(project, (copied / "Demo" / "Demo.lpr").string());
    EXPECT_EQ(lastDemoSource(), DemoSource::Copied);
    EXPECT_LE(fs::last_write_time(copied / "sine.wav"), fs::last_write_time(project))
        << "the project is written after the audio it names, as the session program writes them";
    EXPECT_NE(demoProjectInfo(copied, project).find("Event 1: \"sine\" at 1.000 s"), std::string::npos)
        << "the copy opens with the demo's audio";
    const auto copy = filesOf(copied, copied.string(), copied.string());
    EXPECT_EQ(copy.at("Demo/Demo.lpr").find((folders.root() / "demo").string()), std::string::npos)
        << "the copy still names the first demo's folder";

    // The same demo made afresh at a path of its own, read as if made at the copy's.
    fs::remove_all(copied);
    const fs::path fresh = folders.root() / "demc";
    {
        ScopedVariable noShard("LUMETRA_TEST_SHARD_FOLDER", nullptr);
        ASSERT_FALSE(makeDemoProject(fresh).empty());
    }
    EXPECT_EQ(lastDemoSource(), DemoSource::Made);
    const auto made = filesOf(fresh, fresh.string(), copied.string());
    EXPECT_NE(made.at("Demo/Demo.lpr").find(copied.string()), std::string::npos) << "the project names its folder";
    EXPECT_EQ(copy, made);
}

TEST_F(DemoCopies, ADemoWhoseMakingWouldSeeOtherInputsIsMadeAfresh)
{
    makeTheFirst();
    const fs::path beside = folders.contents() / "Resources" / "beside.txt";
    struct Case {
        const char* what;
        const char* folder;
        std::function<void()> prepare;
        std::function<void()> undo;
    };
    std::optional<ScopedVariable> variable;
    const Case cases[] = {
        {"a path one shorter", "dem", [] {}, [] {}},
        {"a path one longer", "demoo", [] {}, [] {}},
        {"a variable set", "demd", [&] { variable.emplace("LUMETRA_DEMO_COPY_TEST", "1"); },
         [&] { variable.reset(); }},
        {"a file beside the folder", "demd", [&] { std::ofstream(beside) << "x"; }, [&] { fs::remove(beside); }},
        {"its folder there already", "demd", [&] { fs::create_directories(folders.root() / "demd"); }, [] {}},
        {"no shard's folder", "demd", [&] { variable.emplace("LUMETRA_TEST_SHARD_FOLDER", nullptr); },
         [&] { variable.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const fs::path folder = folders.root() / c.folder;
        EXPECT_FALSE(makeDemoProject(folder).empty());
        EXPECT_EQ(lastDemoSource(), DemoSource::Made);
        c.undo();
        fs::remove_all(folder);
    }
    // With every input as the first demo's again, the copy is taken.
    EXPECT_FALSE(makeDemoProject(folders.root() / "demd").empty());
    EXPECT_EQ(lastDemoSource(), DemoSource::Copied);
}

} } // namespace LUMETRA_UNIT
} // namespace lumetra::testing
