/*
 * Sets the process-wide state around the plug-in manager before each test and clears it
 * afterwards, so that tests do not see each other's plug-ins, hooks or folders. Built-in fixtures
 * are registered through a table of entry functions. build() points the search path at a folder
 * and creates the manager anew. Temporary folders carry the name of the running test, which is how
 * TearDown() finds them again.
 */
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/settings/FDefaultPool.h"
#include "foundation/threads/FEpochReclaimer.h"

namespace lumetra::testing {

namespace {

// An entry function receives the host callback and nothing else, so the kind has to be part of the
// function itself: one instantiation for each kind.
template <int32_t Kind>
ZovEffectRecord* fixtureMain(audioMasterCallback host)
{
    return fixture::create(Kind, host);
}

ZovMainProc mainOf(int32_t kind)
{
    // Indexed by kind, 0 to 11, without a range check. A new fixture kind needs its entry here as
    // well.
    static constexpr ZovMainProc kMains[] = {
        fixtureMain<0>, fixtureMain<1>, fixtureMain<2>, fixtureMain<3>, fixtureMain<4>,  fixtureMain<5>,
        fixtureMain<6>, fixtureMain<7>, fixtureMain<8>, fixtureMain<9>, fixtureMain<10>, fixtureMain<11>,
    };
    return kMains[kind];
}

} // namespace

// Works only while a test is running, since the suite's and test's names become part of the path.
std::string makeTemporaryFolder(const char* name)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path root = base != nullptr ? base : std::filesystem::temp_directory_path().string();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder =
        root / "zovhost" / (std::string(info->test_suite_name()) + "." + info->name()) / name;
    // Removes what an interrupted run may have left, so the folder starts empty.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // Symbolic links are resolved, so the path compares equal to other resolved paths.
    return std::filesystem::canonical(folder).string();
}

void copyBundle(const std::string& bundle, const std::string& folder)
{
    const std::filesystem::path source(bundle);
    // The target names the bundle folder again. Copying to the bare folder would spill the
    // bundle's contents into it.
    std::filesystem::copy(source, std::filesystem::path(folder) / source.filename(),
                          std::filesystem::copy_options::recursive);
}

std::string fixtureBundle(const char* name) { return std::string(FIXTURE_BUNDLES) + "/" + name + ".zov"; }
std::string realBundle(const char* name) { return std::string(REAL_BUNDLES) + "/" + name + ".zov"; }

void PlugInTest::SetUp()
{
    FDefaultPool::resetForTesting();
    AFxManager::resetBuiltInsForTesting();
    setFxManagerHooks(AFxManagerHooks());
    AFxManager::setScanProgram(SCAN_HELPER);
    // Long enough for a loaded machine; only the hanging fixture waits it out.
    AFxManager::setScanTimeout(8000);
    AFxManager::setFreeMemorySource(nullptr);
    dialogs::setAlertBackend(&alerts);
    fixture::log() = fixture::EntryLog();
}

void PlugInTest::TearDown()
{
    // Goes first, while the engine, the hooks and the alert backend it may call are still in
    // place.
    AFxManager::destroy();
    // The copied bundles are large: each test takes its folders away again.
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Taking the error code keeps a failed removal from throwing out of TearDown().
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(base != nullptr ? base : std::filesystem::temp_directory_path().string()) /
                                    "zovhost" / (std::string(info->test_suite_name()) + "." + info->name()),
                                ignored);
    FEpochReclaimer::reclaim();
    dialogs::setAlertBackend(nullptr);
    setFxManagerHooks(AFxManagerHooks());
    AFxManager::resetBuiltInsForTesting();
    ::unsetenv("LUMETRA_ZOV_PATH");
}

AFxManager& PlugInTest::build(const std::string& folders)
{
    ::setenv("LUMETRA_ZOV_PATH", folders.empty() ? "/nonexistent-zov-folder" : folders.c_str(), 1);
    // The path is set before this, and the old manager has to go first: instance() would otherwise
    // hand back the existing one.
    AFxManager::destroy();
    AFxManager::instance();
    return manager();
}

void PlugInTest::builtIn(const char* name, int32_t kind) { AFxManager::registerBuiltIn(name, mainOf(kind)); }

} // namespace lumetra::testing
