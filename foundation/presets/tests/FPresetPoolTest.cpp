/*
 * Runs the preset pool against real files in the test's own folders: finding and reading the pool
 * file, copying shipped presets on a first start, converting the old binary pool, saving, and
 * handing out lists. The pool is process-wide state, so a test that plays a fresh start resets it
 * and, as a rule, sets the allowed class and the resources folder again. Several cases first let
 * the pool write a genuine file, take its bytes, and place them where the case needs them.
 */
#include "foundation/presets/FPresetPool.h"

#include "foundation/containers/CmArray.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/tests/PresetFilesTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/fsmeta/FsMeta.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::readFile;
using testing::StoredSetting;
using testing::valueOf;
using testing::writeFile;

class PresetPoolTest : public testing::PresetFolderTest {
protected:
    // Joins the names with single spaces, so "Factory Swing Tight" is three presets in list order
    // and an empty list gives an empty string.
    static std::string names(FPresetList& list)
    {
        std::string out;
        for (int32_t i = 0; i < list.getPresetCount(); ++i)
            out += std::string(i ? " " : "") + list.getPresetName(i);
        return out;
    }
    // The pool file of a pool that holds the user presets "Swing" and "Tight" in
    // "Quantize" and "Deep" in its sub-list "Groove" (and a factory preset, not stored).
    std::string poolFileBytes()
    {
        // findList makes a list that does not exist yet, so it can be filled straight away.
        // Passing false to addPreset marks a preset as a factory one, which save leaves out.
        FPresetList* quantize = FPresetPool::findList("Quantize");
        quantize->addPreset(new StoredSetting(1), "Factory", false);
        quantize->addPreset(new StoredSetting(2), "Swing", true);
        quantize->addPreset(new StoredSetting(3), "Tight", true);
        quantize->addSubList("Groove")->addPreset(new StoredSetting(4), "Deep", true);
        FPresetPool::findList("Empty")->addPreset(new StoredSetting(5), "Factory only", false);
        EXPECT_TRUE(FPresetPool::save());
        const std::string bytes = readFile(userPresets() + "/RAMPresets.xml");
        // The bytes now live in the string alone. Removing the user's folder and resetting the
        // pool lets the caller begin as on a first start and choose where the file lies.
        std::filesystem::remove_all(dir / "data");
        FPresetPool::resetForTesting();
        FPresetPool::allowPresetClass("StoredSetting");
        FPresetPool::setResourcesFolder((dir / "program/Resources").c_str());
        return bytes;
    }
    // A subsystem's factory preset, registered before the pool loads.
    static void addFactoryPreset() { FPresetPool::findList("Quantize")->addPreset(new StoredSetting(1), "Factory", false); }
};

TEST_F(PresetPoolTest, TheFileHoldsOnlyWhatIsStoredUnderTheAttributeNames)
{
    const std::string bytes = poolFileBytes();
    // The counts show what was skipped: 1 list of the two filled at the top level, 2 presets of
    // the three in it, and 1 sub-list.
    for (const char* part : {"<Presets>", "name=\"Pool\"", "name=\"Lists\"",
                             "name=\"Count\" value=\"1\"", "name=\"ID\" value=\"Quantize\"", "name=\"PresetCount\" value=\"2\"",
                             "name=\"SubListCount\" value=\"1\"", "name=\"ID\" value=\"Groove\"", "name=\"Name\" value=\"Swing\"",
                             "class=\"StoredSetting\""})
        EXPECT_NE(bytes.find(part), std::string::npos) << part << "\n" << bytes;
    for (const char* absent : {"Factory", "Empty"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
}

TEST_F(PresetPoolTest, ThePoolFileIsFoundInTheUserThenThePreferenceThenTheResourcesFolder)
{
    const std::string bytes = poolFileBytes();
    for (const std::string& folder : {userPresets(), preferencePresets(), shippedPresets()}) {
        SCOPED_TRACE(folder);
        // Clears what the pass before has left, so the file lies in one place and reading it
        // proves that this place is searched.
        std::filesystem::remove_all(dir / "data");
        std::filesystem::remove_all(dir / "config");
        std::filesystem::remove_all(dir / "program");
        // The shipped folder alone is copied to the user's first: the file is then read
        // from there.
        writeFile(folder + "/RAMPresets.xml", bytes);
        FPresetPool::resetForTesting();
        FPresetPool::allowPresetClass("StoredSetting");
        FPresetPool::setResourcesFolder((dir / "program/Resources").c_str());
        addFactoryPreset();
        FPresetPool::load();
        FPresetList* quantize = FPresetPool::findList("Quantize");
        EXPECT_EQ(names(*quantize), "Factory Swing Tight") << "stored presets follow the factory ones";
        EXPECT_EQ(valueOf(quantize->getPresetObject(2)), 3);
        ASSERT_EQ(quantize->getSubListCount(), 1);
        EXPECT_EQ(names(*quantize->getSubList(0)), "Deep");
    }
    EXPECT_TRUE(std::filesystem::exists(userPresets() + "/RAMPresets.xml"));

    // A user whose folder has no pool file reads the shipped one where it lies.
    std::filesystem::remove(userPresets() + "/RAMPresets.xml");
    FPresetPool::resetForTesting();
    FPresetPool::allowPresetClass("StoredSetting");
    FPresetPool::setResourcesFolder((dir / "program/Resources").c_str());
    FPresetPool::load();
    // The user's folder is still there, so nothing is copied again. Factory is missing from the
    // names because this start registered no factory preset.
    EXPECT_EQ(names(*FPresetPool::findList("Quantize")), "Swing Tight");
    EXPECT_FALSE(std::filesystem::exists(userPresets() + "/RAMPresets.xml"));
}

TEST_F(PresetPoolTest, TheFirstPoolFileThatOpensDecides)
{
    const std::string bytes = poolFileBytes();
    // A good file lies one place further down the search. It must not be used: the broken one
    // before it has opened and so ends the search, leaving the list empty.
    writeFile(preferencePresets() + "/RAMPresets.xml", bytes);
    writeFile(userPresets() + "/RAMPresets.xml", "<Presets><broken");
    FPresetPool::load();
    EXPECT_EQ(FPresetPool::findList("Quantize")->getPresetCount(), 0);
    // What could not be read is kept aside, not overwritten by the next save.
    EXPECT_FALSE(std::filesystem::exists(userPresets() + "/RAMPresets.xml"));
    EXPECT_EQ(readFile(userPresets() + "/RAMPresets (unreadable).xml"), "<Presets><broken");
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records()[0].request.message.find("RAMPresets (unreadable).xml"), std::string::npos);
}

TEST_F(PresetPoolTest, AFirstStartCopiesTheShippedPresetsWithoutFollowingLinks)
{
    const std::string bytes = poolFileBytes();
    writeFile(shippedPresets() + "/RAMPresets.xml", bytes);
    writeFile(shippedPresets() + "/Logical Edit/Flip.xml", "x");
    writeFile(dir / "outside/secret.xml", "secret");
    // Links in the shipped tree are left out whether they lead to a folder or a file, as following
    // them would copy content from outside it.
    std::filesystem::create_directory_symlink(dir / "outside", shippedPresets() + "/Linked");
    std::filesystem::create_symlink(dir / "outside/secret.xml", shippedPresets() + "/Logical Edit/link.xml");
    FPresetPool::load();
    EXPECT_EQ(readFile(userPresets() + "/Logical Edit/Flip.xml"), "x");
    EXPECT_EQ(readFile(userPresets() + "/RAMPresets.xml"), bytes);
    EXPECT_FALSE(std::filesystem::exists(userPresets() + "/Linked"));
    EXPECT_FALSE(std::filesystem::exists(userPresets() + "/Logical Edit/link.xml"));
    EXPECT_EQ(names(*FPresetPool::findList("Quantize")), "Swing Tight");

    // A user who has the folder keeps it as it is.
    std::filesystem::remove(userPresets() + "/Logical Edit/Flip.xml");
    FPresetPool::load();
    // Copying depends on the folder, not on single files: a preset the user deleted does not come
    // back with the next load.
    EXPECT_FALSE(std::filesystem::exists(userPresets() + "/Logical Edit/Flip.xml"));
}

// The old binary pool: a container of lists (each its name and a container of presets).
std::string oldPoolBytes()
{
    auto* first = new FPresetList("Quantize");
    first->addPreset(new StoredSetting(7), "Old Swing", true);
    auto* second = new FPresetList("Fades");
    second->addPreset(new StoredSetting(8), "Old Fade", true);
    CmArray lists(0, 4);
    lists.setOwnershipMode(CmContainer::kModeOwned);
    lists.add(first);
    lists.add(second);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(lists.writeElements(archive));
    }
    // Copied with an explicit length, since binary data may hold zero bytes, and before the
    // release takes the buffer away.
    std::string bytes(reinterpret_cast<const char*>(stream->getBuffer()), size_t(stream->getSize()));
    stream->release();
    return bytes;
}

TEST_F(PresetPoolTest, TheOldBinaryPoolIsReadOnceAndGoesOnlyAfterTheNewFileWasWritten)
{
    const std::string old = dir / "data/Lumetra/Presets2.bin";
    writeFile(old, oldPoolBytes());
    addFactoryPreset();
    // One load reads the old pool, writes the new file and then removes the old one. With the
    // removal before the writing, a failed save would lose the presets.
    FPresetPool::load();
    EXPECT_EQ(names(*FPresetPool::findList("Quantize")), "Factory Old Swing");
    EXPECT_EQ(valueOf(FPresetPool::findList("Fades")->getPresetObject(0)), 8);
    EXPECT_FALSE(std::filesystem::exists(old));
    const std::string saved = readFile(userPresets() + "/RAMPresets.xml");
    EXPECT_NE(saved.find("Old Fade"), std::string::npos);

    // One shipped with the program is read, and stays where it is.
    std::filesystem::remove_all(dir / "data");
    FPresetPool::resetForTesting();
    FPresetPool::allowPresetClass("StoredSetting");
    FPresetPool::setResourcesFolder((dir / "program/Resources").c_str());
    writeFile(dir / "program/Resources/Presets2.bin", oldPoolBytes());
    FPresetPool::load();
    EXPECT_EQ(names(*FPresetPool::findList("Quantize")), "Old Swing");
    EXPECT_TRUE(std::filesystem::exists(dir / "program/Resources/Presets2.bin"));
    EXPECT_TRUE(std::filesystem::exists(userPresets() + "/RAMPresets.xml"));
}

TEST_F(PresetPoolTest, AnOldPoolThatCannotBeReadStaysAndAddsNothing)
{
    const std::string bytes = oldPoolBytes();
    const std::string old = dir / "data/Lumetra/Presets2.bin";
    // The last cut misses one byte, so the Quantize list is whole in it. It still may not appear:
    // the lists are added after all of them were read, or not at all.
    for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        writeFile(old, bytes.substr(0, cut));
        FPresetPool::load();
        EXPECT_EQ(FPresetPool::findList("Quantize")->getPresetCount(), 0);
        EXPECT_EQ(FPresetPool::findList("Fades")->getPresetCount(), 0);
        EXPECT_TRUE(std::filesystem::exists(old));
        EXPECT_FALSE(std::filesystem::exists(userPresets() + "/RAMPresets.xml"));
    }
}

TEST_F(PresetPoolTest, ThePoolFileKeepsPresetsOfClassesNoExchangedFileMayHold)
{
    // No subsystem allowed the class for preset files: the program's own pool file still
    // brings its presets back, so the next save does not lose them.
    const std::string bytes = poolFileBytes();
    // Also withdraws the permission for StoredSetting that poolFileBytes has just given, which the
    // other tests give again after a reset.
    FPresetPool::resetForTesting();
    writeFile(userPresets() + "/RAMPresets.xml", bytes);
    FPresetPool::load();
    EXPECT_EQ(valueOf(FPresetPool::findList("Quantize")->getPresetObject(1)), 3);
}

TEST_F(PresetPoolTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string bytes = poolFileBytes();
    writeFile(userPresets() + "/RAMPresets.xml", bytes);
    // Without a load the list holds just this preset, so a save that went through would have
    // changed the file's bytes.
    FPresetPool::findList("Quantize")->addPreset(new StoredSetting(9), "New", true);
    // The written file cannot take the old one's place (as across volumes).
    fsmeta::setRenameErrorForTesting(EXDEV);
    EXPECT_FALSE(FPresetPool::save());
    fsmeta::setRenameErrorForTesting(0);
    EXPECT_EQ(readFile(userPresets() + "/RAMPresets.xml"), bytes);
    ASSERT_EQ(alerts.records().size(), 1u);
    // A general sentence, the step that failed and the system's text for EXDEV. The last part is
    // the C library's wording on Linux, so this ties the test to it.
    EXPECT_EQ(alerts.records()[0].request.message,
              "The presets could not be saved. The file could not be replaced: Invalid cross-device link");
}

TEST_F(PresetPoolTest, FileListsComeFromTheCacheWhileHeldAndInMemoryListsAreFoundByName)
{
    FPresetList* first = FPresetPool::getFileList("Logical Edit", true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isFileBased());
    EXPECT_STREQ(first->getName().text(), "Logical Edit");
    // The space becomes an underscore because an XML element name cannot contain one.
    EXPECT_STREQ(static_cast<FFilePresetList*>(first)->getElementName().text(), "Logical_EditPreset");
    EXPECT_STREQ(static_cast<FFilePresetList*>(first)->getFolder()->nativePath().c_str(),
                 (userPresets() + "/Logical Edit").c_str());
    FPresetList* second = FPresetPool::getFileList("Logical Edit", true);
    EXPECT_EQ(second, first);
    // Each request for a file list adds a reference, so it needs its own relinquish. Through the
    // next lines the count goes 2, 1, 2, 1, 0.
    EXPECT_EQ(first->getRetainCount(), 2);
    second->relinquish();
    // The list still has its holder: the cache still answers it.
    EXPECT_EQ(FPresetPool::getFileList("Logical Edit", true), first);
    first->relinquish();
    first->relinquish();
    // Gone from the cache with its last holder: the next request reads the folder anew.
    writeFile(userPresets() + "/Logical Edit/Flip.xml", "x");
    FPresetList* fresh = FPresetPool::getFileList("Logical Edit", true);
    EXPECT_EQ(fresh->getRetainCount(), 1);
    EXPECT_EQ(names(*fresh), "Flip");
    fresh->relinquish();

    // Another folder's "Presets", and names that cannot be folder names.
    FNPath base((dir / "elsewhere").c_str(), kPathFolder);
    FPresetList* other = FPresetPool::getFileList("Drum Maps", true, &base);
    EXPECT_STREQ(static_cast<FFilePresetList*>(other)->getFolder()->nativePath().c_str(),
                 (dir / "elsewhere/Presets/Drum Maps").c_str());
    other->relinquish();
    // A name with a step upwards would leave the Presets folder, so the answer is null and there
    // is nothing to relinquish.
    EXPECT_EQ(FPresetPool::getFileList("../up", true), nullptr);

    // An in-memory list belongs to the pool: asking three times, through either method, leaves the
    // count at 1, so it is not relinquished.
    FPresetList* quantize = FPresetPool::getFileList("Quantize", false);
    EXPECT_EQ(FPresetPool::getFileList("Quantize", false), quantize);
    EXPECT_EQ(FPresetPool::findList("Quantize"), quantize);
    EXPECT_EQ(quantize->getRetainCount(), 1);
    EXPECT_FALSE(quantize->isFileBased());
}

// The hooks capture nothing, so they reach the record through this function. Its static vector
// outlives a test and is cleared before use.
std::vector<int>& hookCalls()
{
    static std::vector<int> calls;
    return calls;
}

TEST_F(PresetPoolTest, TheAfterLoadHooksRunInOrderAfterEveryLoad)
{
    hookCalls().clear();
    FPresetPool::addLoadedHook([] { hookCalls().push_back(1); });
    FPresetPool::addLoadedHook([] { hookCalls().push_back(2); });
    FPresetPool::load();
    FPresetPool::load();
    // Hooks stay registered after a load: two loads run both in the order they were added.
    EXPECT_EQ(hookCalls(), (std::vector<int>{1, 2, 1, 2}));
}

}} // namespace
} // namespace lumetra
