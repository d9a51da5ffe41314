// The host services over a running application: its texts, the bundle folder in the
// caller's buffer at its bounds, and files opened only as existing regular files through
// the application's open.
#include "framework/GHostCallbacks.h"

#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class HostApplication : public AppTest {
protected:
    // The name holds a single byte above ASCII, which has to come back unchanged through the host
    // call.
    TestApplication app{"Lumetra H\xfcst"};
};

TEST_F(HostApplication, NamesAndVersionsOfTheApplication)
{
    app.setVersion("4.1", "build 77");
    EXPECT_STREQ(hostGetApplicationName(), "Lumetra H\xfcst");
    EXPECT_STREQ(hostGetApplicationVersion(), "4.1");
    EXPECT_STREQ(hostGetApplicationVersionInfo(), "build 77");
}

TEST_F(HostApplication, TheFolderFillsTheBufferOnlyWhenItFits)
{
    const std::string contents = app.getController()->getBundleContentsFolder().nativePath();
    ASSERT_FALSE(contents.empty());
    // Filled with x, so a text that ends where expected proves that the call wrote the closing
    // zero itself.
    std::vector<char> storage(kHostFolderBufferSize, 'x');
    char* buffer = storage.data();
    EXPECT_EQ(hostGetApplicationFolder(&buffer), kHostOk);
    EXPECT_EQ(std::string(buffer), contents);
    // The sized form: length + 1 holds it, the length alone does not.
    const size_t n = contents.size();
    // A text that does not fit is left out whole, not cut short, and the status is still kHostOk.
    // With a folder path of 20 characters, size 21 yields the path and size 20 an empty text.
    struct Case {
        size_t size;
        std::string text;
    } cases[] = {{n + 2, contents}, {n + 1, contents}, {n, ""}, {1, ""}};
    for (const Case& c : cases) {
        std::vector<char> out(n + 2, 'x');
        EXPECT_EQ(hostGetApplicationFolderSized(out.data(), c.size), kHostOk);
        EXPECT_EQ(std::string(out.data()), c.text) << c.size;
    }
}

TEST_F(HostApplication, OnlyExistingRegularFilesOpen)
{
    // The folder name carries a two-byte UTF-8 character, so the path has to pass through the call
    // byte for byte.
    const fs::path root = folders.root() / "h\xc3\xbcst files";
    fs::create_directories(root / "sub");
    const fs::path song = root / "song.npr";
    std::ofstream(song) << "x";
    fs::create_symlink(song, root / "link.npr");
    // The three accepted spellings, direct, through sub/.. and through the link, must reach the
    // application as this one resolved path.
    const std::string canonical = fs::canonical(song).string();
    struct Case {
        std::string path;
        int32_t status;
    } cases[] = {
        {song.string(), kHostOk},
        {(root / "sub" / ".." / "song.npr").string(), kHostOk},
        {(root / "link.npr").string(), kHostOk},
        {(root / "sub").string(), kHostFailed},
        {(root / "missing.npr").string(), kHostFailed},
        {"/dev/null", kHostFailed},
        {"", kHostFailed},
    };
    for (const Case& c : cases) {
        // Emptied per case, so the check below sees only what this call opened. A refused path
        // must not reach the application.
        app.opened.clear();
        EXPECT_EQ(hostOpenFile(c.path.c_str()), c.status) << c.path;
        if (c.status == kHostOk) {
            ASSERT_EQ(app.opened.size(), 1u) << c.path;
            EXPECT_EQ(app.opened[0], canonical) << c.path;
        } else {
            EXPECT_TRUE(app.opened.empty()) << c.path;
        }
    }
    EXPECT_EQ(hostOpenFile(nullptr), kHostFailed);
}

}} // namespace
} // namespace lumetra::testing
