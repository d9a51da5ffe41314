/*
 * Sets up and undoes the process-wide state around an application test: environment variables,
 * working folder, splash time, folder finder and messenger. The fixture's destructor body runs
 * before its members go, so the host and the temporary folders still exist while those settings
 * are restored.
 */
#include "ui/windows/tests/AppTestSupport.h"

#include <unistd.h>

#include <cstdlib>

#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"

namespace lumetra::testing {

namespace {
// Must name each variable the constructor sets, or its value would outlast the test.
const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "LUMETRA_CONTENTS"};
}

UserFolders::UserFolders() : cwd_(std::filesystem::current_path())
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path parent = base ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / "app-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (const char* sub : {"config", "data", "tmp", "bundle/lumetra/Contents"})
        std::filesystem::create_directories(root_ / sub);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::setenv("LUMETRA_CONTENTS", (root_ / "bundle/lumetra/Contents").c_str(), 1);
}

UserFolders::~UserFolders()
{
    // Leaves the temporary tree before deleting it, in case a test made it the working folder.
    std::filesystem::current_path(cwd_);
    for (const char* name : kVariables)
        ::unsetenv(name);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

AppTest::AppTest() { UApplication::setMinimumSplashTime(0); }

AppTest::~AppTest()
{
    UApplication::setMinimumSplashTime(8000);
    UController::setFolderFinder(nullptr);
    FMessenger::restoreMessenger();
}

} // namespace lumetra::testing
