#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/bundle/tests/BundleTestSupport.h"

namespace lumetra::bundle {
namespace { namespace LUMETRA_UNIT {

using testing::TempFolder;
namespace fs = std::filesystem;

// Makes <root>/<relative>/<Name>.<extension> with the entry fixture as its executable.
fs::path makeBundle(const fs::path& root, const std::string& name, const std::string& extension = "bundle")
{
    const fs::path folder = root / (name + "." + extension);
    const fs::path executables = folder / "Contents" / platformFolderName();
    fs::create_directories(executables);
    fs::create_directories(folder / "Contents" / "Resources");
    fs::copy_file(ENTRY_FIXTURE, executables / (name + ".so"), fs::copy_options::overwrite_existing);
    return folder;
}

TEST(Bundle, LoadsFindsFunctionsAndHandsTheEntryItsFolders)
{
    TempFolder root("bundle-load");
    for (const char* extension : {"bundle", "zov"}) {
        const fs::path folder = makeBundle(root.path, "Probe", extension);
        BundleError error = BundleError::loadFailed;
        auto bundle = Bundle::create(folder.string(), root.text(), &error);
        ASSERT_TRUE(bundle) << describe(error);
        EXPECT_EQ(error, BundleError::none);
        EXPECT_EQ(bundle->getExecutablePath(), (folder / "Contents" / platformFolderName() / "Probe.so").string());
        EXPECT_EQ(bundle->getFunction("bundleEntry"), nullptr); // not loaded yet
        EXPECT_EQ(bundle->openResourceMap(), 0);

        ASSERT_TRUE(bundle->loadExecutable());
        auto entry = reinterpret_cast<LumetraBundleEntryFunction>(bundle->getFunction("bundleEntry"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(bundle->getFunction("notExported"), nullptr);
        entry(bundle->getRef());
        auto contents = reinterpret_cast<const char* (*)()>(bundle->getFunction("fixtureContents"));
        auto resources = reinterpret_cast<const char* (*)()>(bundle->getFunction("fixtureResources"));
        auto tooSmall = reinterpret_cast<int32_t (*)()>(bundle->getFunction("fixtureTooSmall"));
        EXPECT_EQ(std::string(contents()), folder.string() + "/Contents/");
        EXPECT_EQ(std::string(resources()), folder.string() + "/Contents/Resources/");
        EXPECT_EQ(tooSmall(), -1);
        EXPECT_EQ(bundle->getContentsPath(), folder.string() + "/Contents/");
        bundle->unloadExecutable();
        EXPECT_FALSE(bundle->isLoaded());
        EXPECT_EQ(bundle->getFunction("bundleEntry"), nullptr);
    }
}

TEST(Bundle, PathCopiesAreBoundedByTheBuffer)
{
    TempFolder root("bundle-bounds");
    const fs::path folder = makeBundle(root.path, "Edge");
    auto bundle = Bundle::create(folder.string(), root.text());
    ASSERT_TRUE(bundle);
    LumetraBundleRef* ref = bundle->getRef();
    const int32_t length = int32_t(bundle->getContentsPath().size());
    std::string buffer(size_t(length) + 8, 'x');
    EXPECT_EQ(ref->copyContentsPath(ref, buffer.data(), length + 1), length); // exactly fits
    EXPECT_EQ(std::string(buffer.c_str()), bundle->getContentsPath());
    EXPECT_EQ(ref->copyContentsPath(ref, buffer.data(), length), -1); // one short
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ref->copyContentsPath(ref, buffer.data(), length + 2), length);
    EXPECT_EQ(ref->copyResourcesPath(ref, nullptr, 100), -1);
}

TEST(Bundle, RefusesWhatCouldRunForeignCode)
{
    TempFolder root("bundle-refuse");
    TempFolder outside("bundle-outside");
    const fs::path good = makeBundle(root.path, "Good");
    const fs::path away = makeBundle(outside.path, "Away");

    // A link inside the root to a bundle outside it.
    fs::create_directory_symlink(away, root.path / "Linked.bundle");
    // A bundle whose executable is a link to a file outside the root.
    const fs::path linkedExe = makeBundle(root.path, "LinkedExe");
    const fs::path exe = linkedExe / "Contents" / platformFolderName() / "LinkedExe.so";
    fs::remove(exe);
    fs::create_symlink(away / "Contents" / platformFolderName() / "Away.so", exe);
    // Writable by the group, by everyone; an executable that is a folder; no executable.
    const fs::path groupWritable = makeBundle(root.path, "Group");
    fs::permissions(groupWritable / "Contents" / platformFolderName() / "Group.so", fs::perms::group_write,
                    fs::perm_options::add);
    const fs::path worldWritable = makeBundle(root.path, "World");
    fs::permissions(worldWritable, fs::perms::others_write, fs::perm_options::add);
    const fs::path folderExe = root.path / "Folder.bundle";
    fs::create_directories(folderExe / "Contents" / platformFolderName() / "Folder.so");
    const fs::path empty = root.path / "Empty.bundle";
    fs::create_directories(empty / "Contents");

    struct Case {
        std::string folder;
        std::string root;
        BundleError expected;
    };
    const Case cases[] = {
        {"Good.bundle", root.text(), BundleError::notAbsolute},
        {good.string(), "relative", BundleError::notAbsolute},
        {(root.path / "Missing.bundle").string(), root.text(), BundleError::missingFolder},
        {away.string(), root.text(), BundleError::outsideRoot},
        {(root.path / "Linked.bundle").string(), root.text(), BundleError::outsideRoot},
        {root.text(), root.text(), BundleError::outsideRoot}, // the root itself is not inside
        {linkedExe.string(), root.text(), BundleError::outsideRoot},
        {groupWritable.string(), root.text(), BundleError::writable},
        {worldWritable.string(), root.text(), BundleError::writable},
        {folderExe.string(), root.text(), BundleError::notRegular},
        {empty.string(), root.text(), BundleError::missingExecutable},
    };
    for (const Case& c : cases) {
        BundleError error = BundleError::none;
        EXPECT_FALSE(Bundle::create(c.folder, c.root, &error)) << c.folder;
        EXPECT_EQ(error, c.expected) << c.folder << ": " << describe(error);
    }
    EXPECT_TRUE(Bundle::create(good.string(), root.text()));
    // The same link is fine when its target lies inside the root too.
    EXPECT_TRUE(Bundle::create((root.path / "Linked.bundle").string(), "/"));
}

TEST(Bundle, AFileThatIsNoLibraryFailsToLoadWithTheLoadersMessage)
{
    TempFolder root("bundle-garbage");
    const fs::path folder = root.path / "Junk.bundle" / "Contents" / platformFolderName();
    fs::create_directories(folder);
    { std::FILE* f = std::fopen((folder / "Junk.so").c_str(), "w"); std::fputs("not a library", f); std::fclose(f); }
    auto bundle = Bundle::create((root.path / "Junk.bundle").string(), root.text());
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->loadExecutable());
    EXPECT_FALSE(bundle->getLoadError().empty());
    EXPECT_EQ(bundle->getFunction("bundleEntry"), nullptr);
}

TEST(Bundle, BundleExtensionsAreRecognisedWhateverTheirCase)
{
    EXPECT_TRUE(hasBundleExtension("Delay.bundle"));
    EXPECT_TRUE(hasBundleExtension("Delay.ZOV"));
    EXPECT_FALSE(hasBundleExtension(".bundle")); // no name before it
    EXPECT_FALSE(hasBundleExtension("Delay.bundles"));
    EXPECT_FALSE(hasBundleExtension("bundle"));
    EXPECT_FALSE(hasBundleExtension(nullptr));
}

}} // namespace
} // namespace lumetra::bundle
