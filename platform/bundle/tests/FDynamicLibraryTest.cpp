/*
 * Checks where FDynamicLibrary looks for a library, what it refuses to load, and how long a loaded
 * one stays. Each test first builds a DataFolder, so that $XDG_DATA_HOME already names a private
 * folder when a library is looked up. The fixture libraries export fixtureCopy, whose number tells
 * which copy was loaded: 1 for the one beside the program, 3 for LIBRARY_COPY_3. Tests read that
 * number through copyOf and compare getLoadedFrom with the expected place. The environment
 * variable belongs to the whole process, so these tests cannot run at once on several threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

#include "platform/bundle/FDynamicLibrary.h"
#include "platform/bundle/tests/BundleTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using bundle::testing::TempFolder;
namespace fs = std::filesystem;

// Points $XDG_DATA_HOME at a fresh folder whose Lumetra/ sub-folder the test fills.
struct DataFolder {
    DataFolder() : folder("dynamic-library-data")
    {
        fs::create_directories(lumetra());
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied into a string at once, since the setenv below may invalidate the pointer getenv
        // returned.
        if (old)
            saved = old;
        // Kept apart from the text, so that a variable set to nothion is restored as set and an
        // absent one is removed again.
        hadOld = old != nullptr;
        ::setenv("XDG_DATA_HOME", folder.text().c_str(), 1);
    }
    // The body runs before the members are destroyed, so the variable stops naming the folder
    // before TempFolder deletes it.
    ~DataFolder()
    {
        if (hadOld)
            ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    fs::path lumetra() const { return folder.path / "Lumetra"; }
    void place(const char* source, const char* name) const
    {
        fs::copy_file(source, lumetra() / (std::string(name) + ".so"), fs::copy_options::overwrite_existing);
    }
    TempFolder folder;
    std::string saved;
    bool hadOld = false;
};

// A missing symbol gives 0, which differs from the 1 and 3 the tests expect.
int copyOf(const FDynamicLibrary& library)
{
    auto copy = reinterpret_cast<int (*)()>(library.getSymbol("fixtureCopy"));
    return copy ? copy() : 0;
}

TEST(DynamicLibrary, TheProgramsFolderComesFirstThenTheDataFolderThenTheSystem)
{
    DataFolder data;
    // The same name is in both folders, so the 1 expected below proves the order; the data
    // folder's copy would answer with another number.
    data.place(LIBRARY_COPY_2, "lumetra_bundle_fixture_library"); // also beside the program
    data.place(LIBRARY_COPY_3, "lumetra_bundle_fixture_data_only");

    FDynamicLibrary beside("lumetra_bundle_fixture_library");
    ASSERT_TRUE(beside.isLoaded());
    EXPECT_EQ(copyOf(beside), 1);
    FDynamicLibrary dataOnly("lumetra_bundle_fixture_data_only");
    ASSERT_TRUE(dataOnly.isLoaded());
    EXPECT_EQ(copyOf(dataOnly), 3);
    // The path is reported with links resolved, so the expected one goes through canonical too;
    // the temporary folder may itself lie behind a link.
    EXPECT_EQ(dataOnly.getLoadedFrom(), fs::canonical(data.lumetra() / "lumetra_bundle_fixture_data_only.so").string());
    // For a library from the system's search, the reported place is the bare name with ".so"
    // added, not a path.
    FDynamicLibrary system("libz");
    ASSERT_TRUE(system.isLoaded());
    EXPECT_EQ(system.getLoadedFrom(), "libz.so");
    EXPECT_NE(system.getSymbol("zlibVersion"), nullptr);
    EXPECT_EQ(system.getSymbol("_zlibVersion"), nullptr); // no decoration is added
}

// A system library by its exact file name: only the system's search, never the fixed folders, no
// ".so" added, no path.
TEST(DynamicLibrary, ASystemNameIsFoundByTheSystemsSearchOnly)
{
    DataFolder data;
    // A file that the ordinary lookup would accept; the first two names in the loop show that a
    // SystemName lookup passes it by, with or without the suffix.
    data.place(LIBRARY_COPY_3, "lumetra_bundle_fixture_system");
    FDynamicLibrary zlib(FDynamicLibrary::SystemName{}, "libz.so.1");
    ASSERT_TRUE(zlib.isLoaded());
    EXPECT_EQ(zlib.getLoadedFrom(), "libz.so.1");
    EXPECT_NE(zlib.getSymbol("zlibVersion"), nullptr);
    // The last two names hold a slash, which dlopen would take as a path instead of searching for
    // it.
    for (const char* name : {"lumetra_bundle_fixture_system.so", "lumetra_bundle_fixture_system", "libz.so.0",
                             "", "/lib/x86_64-linux-gnu/libz.so.1", "./libz.so.1"}) {
        FDynamicLibrary refused(FDynamicLibrary::SystemName{}, name);
        EXPECT_FALSE(refused.isLoaded()) << name;
        EXPECT_EQ(refused.getLoadedFrom(), "") << name;
    }
    FDynamicLibrary none(FDynamicLibrary::SystemName{}, nullptr);
    EXPECT_FALSE(none.isLoaded());
}

TEST(DynamicLibrary, AMissingLibraryOrSymbolIsNoFailure)
{
    DataFolder data;
    FDynamicLibrary missing("lumetra_no_such_library");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getSymbol("fixtureCopy"), nullptr);
    EXPECT_EQ(missing.getLoadedFrom(), "");
    FDynamicLibrary loaded("lumetra_bundle_fixture_library");
    ASSERT_TRUE(loaded.isLoaded());
    EXPECT_EQ(loaded.getSymbol("noSuchSymbol"), nullptr);
    EXPECT_EQ(loaded.getSymbol(nullptr), nullptr);
}

// Destroying the object does not unload the library; close() does. The inner scope ends the object
// before the pointer it gave is called.
TEST(DynamicLibrary, FunctionsStayCallableAfterTheLoaderIsGone)
{
    DataFolder data;
    int (*copy)() = nullptr;
    {
        FDynamicLibrary library("lumetra_bundle_fixture_library");
        copy = reinterpret_cast<int (*)()>(library.getSymbol("fixtureCopy"));
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy(), 1);
}

// close() unloads a library nobody else holds: the system no longer has it afterwards.
TEST(DynamicLibrary, CloseUnloadsTheLibrary)
{
    DataFolder data;
    // A file name no other test uses: libraries stay loaded after their objects are gone, and
    // another holder would keep this one in memory after close().
    data.place(LIBRARY_COPY_3, "lumetra_bundle_fixture_closed");
    const std::string path = fs::canonical(data.lumetra() / "lumetra_bundle_fixture_closed.so").string();
    FDynamicLibrary library("lumetra_bundle_fixture_closed");
    ASSERT_TRUE(library.isLoaded());
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so this asks without
    // loading. The handle counts as a reference and must be released before close(), or the
    // library would stay.
    void* held = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(held, nullptr);
    ::dlclose(held);
    library.close();
    EXPECT_FALSE(library.isLoaded());
    EXPECT_EQ(library.getLoadedFrom(), "");
    EXPECT_EQ(library.getSymbol("fixtureCopy"), nullptr);
    EXPECT_EQ(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    library.close(); // a second close does nothing
}

TEST(DynamicLibrary, RefusesPathsWritableFilesAndLinksOutOfItsFolders)
{
    DataFolder data;
    TempFolder elsewhere("dynamic-library-elsewhere");
    fs::copy_file(LIBRARY_COPY_3, elsewhere.path / "lumetra_bundle_fixture_linked.so");
    // The link lies in the data folder but its target does not, so the lookup must judge where the
    // file really is.
    fs::create_symlink(elsewhere.path / "lumetra_bundle_fixture_linked.so",
                       data.lumetra() / "lumetra_bundle_fixture_linked.so");
    data.place(LIBRARY_COPY_3, "lumetra_bundle_fixture_writable");
    fs::permissions(data.lumetra() / "lumetra_bundle_fixture_writable.so", fs::perms::others_write,
                    fs::perm_options::add);
    data.place(LIBRARY_COPY_3, "lumetra_bundle_fixture_inner");
    fs::create_symlink(data.lumetra() / "lumetra_bundle_fixture_inner.so",
                       data.lumetra() / "lumetra_bundle_fixture_inner_link.so");

    // Given without ".so", so that adding the suffix would name a file that exists: the refusal
    // comes from the path, not from an absent file.
    const std::string byPath = elsewhere.text() + "/lumetra_bundle_fixture_linked";
    for (const std::string& name : {std::string("lumetra_bundle_fixture_linked"),
                                    std::string("lumetra_bundle_fixture_writable"), std::string(), byPath,
                                    std::string("../Lumetra/x")}) {
        FDynamicLibrary refused(name.c_str());
        EXPECT_FALSE(refused.isLoaded()) << name;
    }
    FDynamicLibrary none(nullptr);
    EXPECT_FALSE(none.isLoaded());
    // Links as such are allowed: this one ends at a file in the same folder and loads as copy 3.
    FDynamicLibrary inner("lumetra_bundle_fixture_inner_link");
    EXPECT_TRUE(inner.isLoaded());
    EXPECT_EQ(copyOf(inner), 3);
}

}} // namespace
} // namespace lumetra
