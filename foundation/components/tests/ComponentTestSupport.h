#pragma once
// A temporary install with a Components folder of fixture bundles, and a clean component
// manager, scanner and settings store around each test.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"
#include "platform/bundle/Bundle.h"

namespace lumetra::testing {

namespace fs = std::filesystem;

class ComponentTree {
public:
    explicit ComponentTree(const char* name)
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        top_ = fs::path(base ? base : "/tmp") / (std::string(name) + "-" + std::to_string(::getpid()));
        fs::remove_all(top_);
        fs::create_directories(components());
    }
    ~ComponentTree()
    {
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }
    fs::path top() const { return top_; }
    fs::path components() const { return top_ / "Components"; }

    // <Components>/<sub>/<name>.<extension> holding the fixture module `fixture` as its
    // executable; answers the bundle folder.
    fs::path addBundle(const std::string& sub, const std::string& name, const std::string& fixture,
                       const std::string& extension = "bundle") const
    {
        const fs::path folder = (sub.empty() ? components() : components() / sub) / (name + "." + extension);
        const fs::path executables = folder / "Contents" / bundle::platformFolderName();
        fs::create_directories(executables);
        fs::copy_file(fs::path(FIXTURE_MODULES) / (fixture + ".so"), executables / (name + ".so"),
                      fs::copy_options::overwrite_existing);
        setTime(folder, 1000000000);
        return folder;
    }

    // Sets the modification time of a bundle folder and its executable.
    static void setTime(const fs::path& folder, time_t seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        std::string name = folder.filename().string();
        name.erase(name.rfind('.'));
        const fs::path executable = folder / "Contents" / bundle::platformFolderName() / (name + ".so");
        ASSERT_EQ(::utimensat(AT_FDCWD, executable.c_str(), times, 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    }

    FNPath folderPath() const { return FNPath(components().c_str(), kPathFolder); }

private:
    fs::path top_;
};

// Each test starts with no components, modules or settings, the scanner pointed at the
// tree's Components folder and the tests' own scan program.
class ComponentFixture : public ::testing::Test {
protected:
    explicit ComponentFixture(const char* name = "components") : tree(name) {}

    void SetUp() override
    {
        FComponentManager::resetForTesting();
        scanner().resetForTesting();
        FDefaultPool::resetForTesting();
        scanner().setFolder(tree.folderPath());
        FModuleProbe::setProgram(SCAN_HELPER);
        FModuleProbe::setTimeout(20000);
    }
    void TearDown() override
    {
        FComponentManager::resetForTesting();
        scanner().resetForTesting();
        FDefaultPool::resetForTesting();
        FModuleProbe::setProgram(SCAN_HELPER);
    }

    // As if the program started again: the settings stay, the modules and components go.
    void restart()
    {
        FComponentManager::resetForTesting();
        scanner().resetForTesting();
        scanner().setFolder(tree.folderPath());
    }
    // A scan program that cannot run: a scan that still succeeds used the cache.
    static void forbidExamining() { FModuleProbe::setProgram("/nonexistent/scan-program"); }

    static FComponentScanner& scanner() { return FComponentScanner::instance(); }
    int32_t scan() { return scanner().scanFolder(tree.folderPath()); }

    ComponentTree tree;
};

} // namespace lumetra::testing
