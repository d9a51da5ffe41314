/*
 * Tests the file-backed preset list against real folders below the fixture's directory. Preset
 * files are written by hand or through the list, and then both the list's answers and the files on
 * disk are checked. The helpers make the XML text of one preset, open a list over a folder and
 * join the preset names into one string, so that content and order are checked together. A list
 * reads its folder only when it is first asked for its presets, so hand-written files must be in
 * place before that.
 */
#include "foundation/presets/FFilePresetList.h"

#include "foundation/containers/CmArray.h"
#include "foundation/presets/tests/PresetFilesTestSupport.h"
#include "persistence/files/FPath.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::readFile;
using testing::StoredSetting;
using testing::valueOf;
using testing::writeFile;

class FilePresetListTest : public testing::PresetFolderTest {
protected:
    // A list over a folder of the test's own.
    FFilePresetList* listOver(const std::string& folder, const char* typeName = nullptr)
    {
        // The folder is made first, so a test can open a list without having written a file there.
        // The list takes the new path object over; the caller has only the list to release.
        std::filesystem::create_directories(folder);
        return new FFilePresetList(new FNPath(folder.c_str(), kPathFolder), typeName);
    }
    static std::string names(FPresetList& list)
    {
        // Names are joined with single spaces, so "Bounce Swing 16 Tight" stands for three
        // presets, one of which has a space in its own name.
        std::string out;
        for (int32_t i = 0; i < list.getPresetCount(); ++i)
            out += std::string(i ? " " : "") + list.getPresetName(i);
        return out;
    }
    static std::string presetFile(const char* element, const char* className, int32_t value)
    {
        // A list reads an object only from a file whose root element is the list's type name
        // followed by "Preset". "Can Modify" is fixed at 1, so presets made here can be renamed
        // and removed.
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + element +
               ">\n <int name=\"Can Modify\" value=\"1\"/>\n <obj class=\"" + className +
               "\" ID=\"1\" name=\"Preset\">\n  <int name=\"Value\" value=\"" + std::to_string(value) +
               "\"/>\n </obj>\n</" + element + ">\n";
    }
};

TEST_F(FilePresetListTest, AFolderBecomesSortedPresetsAndSubListsOfTheSameType)
{
    // The files are written out of order, and "A" sorts before "b" whether or not case counts, so
    // the expected order does not hang on the case rule.
    const std::string folder = dir / "Quantize";
    writeFile(folder + "/b.xml", presetFile("QuantizePreset", "StoredSetting", 2));
    writeFile(folder + "/A.xml", presetFile("QuantizePreset", "StoredSetting", 1));
    writeFile(folder + "/cover.png", "\x89PNG");
    writeFile(folder + "/notes.txt", "x");
    writeFile(folder + "/Live/c.xml", presetFile("QuantizePreset", "StoredSetting", 3));
    FFilePresetList* list = listOver(folder);
    EXPECT_FALSE(list->isScanned());
    EXPECT_STREQ(list->getName().text(), "Quantize");
    EXPECT_STREQ(list->getElementName().text(), "QuantizePreset");

    EXPECT_EQ(names(*list), "A b");
    EXPECT_TRUE(list->isScanned());
    EXPECT_TRUE(list->isModifiable(0));
    EXPECT_FALSE(list->isRenamed(0));
    ASSERT_EQ(list->getSubListCount(), 1);
    auto* live = static_cast<FFilePresetList*>(list->findSubList("Live"));
    ASSERT_NE(live, nullptr);
    // The type comes from the parent list and not from the sub-folder's own name: c.xml has the
    // root element "QuantizePreset", which a type of "Live" would not match.
    EXPECT_STREQ(live->getTypeName().text(), "Quantize");
    EXPECT_EQ(names(*live), "c");
    EXPECT_TRUE(live->isFileBased());

    // Index 1 is b.xml, which was written with the value 2.
    FShared* object = list->getPresetObject(1);
    EXPECT_EQ(valueOf(object), 2);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getRetainCount(), 1) << "the caller owns the object read";
    object->release();
    CmArray collected(0, 4);
    // The records of a file list hold paths and no data objects, so nothing is collected and the
    // answer is false, where the in-memory list answers true.
    EXPECT_FALSE(list->collectObjects(collected));
    EXPECT_EQ(collected.getCount(), 0);

    // A copy reads the same folder and holds it on its own.
    CmObject* copy = list->clone();
    // The original goes before the copy is read, so a copy that borrowed the path would fail here.
    list->release();
    EXPECT_EQ(names(*static_cast<FPresetList*>(copy)), "A b");
    copy->release();
}

TEST_F(FilePresetListTest, AddingWritesOneFileAndKeepsTheListSorted)
{
    FFilePresetList* list = listOver(dir / "Logical Edit");
    // An XML element name cannot contain a space, so the type name has "_" in its place while the
    // folder keeps the space.
    EXPECT_STREQ(list->getTypeName().text(), "Logical_Edit");
    auto* setting = new StoredSetting(16);
    // The index asked for, 5, has no effect, because the list stays sorted. The answer is the
    // place the preset got: "Bounce" goes to 0, before "Swing 16", and "Tight" to 2, after both.
    EXPECT_EQ(list->addPreset(setting, "Swing 16", true, 5), 0);
    EXPECT_EQ(list->addPreset(setting, "Bounce", false), 0);
    EXPECT_EQ(list->addPreset(setting, "Tight", true), 2);
    EXPECT_EQ(names(*list), "Bounce Swing 16 Tight");
    // An in-memory list takes over the reference it is given. This one does not, which is why one
    // object can be added three times and still has to be released by the test.
    EXPECT_EQ(setting->getRetainCount(), 1) << "the list keeps the file, not the object";

    const std::string file = readFile(dir / "Logical Edit/Swing 16.xml");
    EXPECT_NE(file.find("<Logical_EditPreset>"), std::string::npos) << file;
    EXPECT_NE(file.find("name=\"Can Modify\" value=\"1\""), std::string::npos) << file;
    EXPECT_NE(file.find("class=\"StoredSetting\" ID=\"1\" name=\"Preset\""), std::string::npos) << file;
    EXPECT_NE(readFile(dir / "Logical Edit/Bounce.xml").find("name=\"Can Modify\" value=\"0\""), std::string::npos);

    // An existing file is never overwritten.
    auto* other = new StoredSetting(99);
    EXPECT_EQ(list->addPreset(other, "Swing 16", true), -1);
    // The refused add must leave the file byte for byte as it was, still with the value 16 and not
    // 99.
    EXPECT_EQ(readFile(dir / "Logical Edit/Swing 16.xml"), file);
    EXPECT_EQ(list->getPresetCount(), 3);

    // A new list over the folder reads what was written.
    FFilePresetList* again = listOver(dir / "Logical Edit");
    EXPECT_EQ(names(*again), "Bounce Swing 16 Tight");
    FShared* read = again->getPresetObject(1);
    EXPECT_EQ(valueOf(read), 16);
    read->release();
    again->release();
    other->release();
    setting->release();
    list->release();
}

TEST_F(FilePresetListTest, ANewSubListMakesItsFolderWithItsFirstPreset)
{
    FFilePresetList* list = listOver(dir / "Fades");
    FPresetList* sub = list->addSubList("Long");
    ASSERT_NE(sub, nullptr);
    // An in-memory list would make a second sub-list of the same name here.
    EXPECT_EQ(list->addSubList("Long"), sub) << "one list per folder";
    // Asking for a sub-list does not touch the disk, so no empty folder is left behind when
    // nothing is stored in it.
    EXPECT_FALSE(std::filesystem::exists(dir / "Fades/Long"));
    auto* setting = new StoredSetting(3);
    EXPECT_EQ(sub->addPreset(setting, "Slow", true), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "Fades/Long/Slow.xml"));
    // This name would lead out of the list's folder, so the answer is null.
    EXPECT_EQ(list->addSubList("../Elsewhere"), nullptr);
    setting->release();
    list->release();
}

TEST_F(FilePresetListTest, RenamingKeepsAShortExtensionAndRemovingDeletesTheFile)
{
    const std::string folder = dir / "Groove";
    writeFile(folder + "/Swing 16.xml", presetFile("GroovePreset", "StoredSetting", 1));
    // Neither this file nor the next is listed: the first ends in ".backup1", and the second has
    // ".xml" only in the middle of its name.
    writeFile(folder + "/Mix.backup1", "x");
    writeFile(folder + "/Swing 16.xml.tmp123", "x");
    writeFile(folder + "/Taken.xml", presetFile("GroovePreset", "StoredSetting", 2));
    FFilePresetList* list = listOver(folder);
    ASSERT_EQ(names(*list), "Swing 16 Taken");

    // The new name is given without an extension, and the file keeps its ".xml".
    EXPECT_TRUE(list->renamePreset(0, "Straight"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Straight.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Swing 16.xml"));
    EXPECT_STREQ(list->getPresetName(0), "Straight");
    EXPECT_TRUE(list->isRenamed(0));
    list->clearRenamed(0);
    EXPECT_FALSE(list->isRenamed(0));

    // Taken by another file: the file and the record keep their names.
    EXPECT_FALSE(list->renamePreset(0, "Taken"));
    EXPECT_STREQ(list->getPresetName(0), "Straight");
    EXPECT_TRUE(std::filesystem::exists(folder + "/Straight.xml"));
    EXPECT_FALSE(list->renamePreset(7, "Nothing"));

    EXPECT_TRUE(list->removePreset(0));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Straight.xml"));
    EXPECT_EQ(names(*list), "Taken");
    EXPECT_FALSE(list->removePreset(3));
    list->release();

    // A file whose extension is longer than five characters is renamed without one (only
    // files ending in ".xml" are listed, so the record is pointed at such a file here).
    writeFile(dir / "Mixes/Mix.xml", presetFile("MixesPreset", "StoredSetting", 1));
    FFilePresetList* fresh = listOver(dir / "Mixes");
    ASSERT_EQ(fresh->getPresetCount(), 1);
    // The data object of a file list's record is the path of its file, so changing the path's name
    // points the record at another file. The count above has already made the list read its
    // folder, so the record exists.
    static_cast<FNPath*>(fresh->getPreset(0)->getObject())->setName("Mix.backup1");
    std::filesystem::rename(dir / "Mixes/Mix.xml", dir / "Mixes/Mix.backup1");
    EXPECT_TRUE(fresh->renamePreset(0, "Main"));
    // The extension "backup1" has seven characters, so it is dropped and the new file is plain
    // "Main".
    EXPECT_TRUE(std::filesystem::exists(dir / "Mixes/Main"));
    EXPECT_STREQ(fresh->getPresetName(0), "Main");
    fresh->release();
}

TEST_F(FilePresetListTest, TypedNamesBecomeFileNamesOnlyWhenTheyAreSafe)
{
    // 251 characters and ".xml" make the longest file name there is.
    const std::string longest(251, 'n');
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"Swing 16", true},  {"", false},           {"a/b", false},        {".", false},
        {"..", false},       {".hidden", false},    {"tab\tname", false},  {"bell\x7f", false},
        {"a.b", true},       {longest, true},       {longest + "n", false}, {"M\x8a" "dchen", true},
    };
    FFilePresetList* list = listOver(dir / "Names");
    auto* setting = new StoredSetting(1);
    // Each name goes through both the static check and a real add, so the two cannot come to
    // differ.
    for (const Case& c : cases) {
        EXPECT_EQ(FFilePresetList::isValidPresetName(c.name.c_str(), "xml"), c.valid) << c.name;
        const int32_t index = list->addPreset(setting, c.name.c_str(), true);
        EXPECT_EQ(index >= 0, c.valid) << c.name;
    }
    // Mac Roman text takes more bytes as a file name: "\x8a" is two bytes in UTF-8.
    EXPECT_TRUE(FFilePresetList::isValidPresetName((std::string(249, 'a') + "\x8a").c_str(), "xml"));
    // The limit is 255 bytes and not characters: 250 + 2 + 4 for ".xml" makes 256, one too many,
    // while the line before comes to 249 + 2 + 4 = 255.
    EXPECT_FALSE(FFilePresetList::isValidPresetName((std::string(250, 'a') + "\x8a").c_str(), "xml"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Names/a.b.xml"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Names/M\xc3\xa4" "dchen.xml"));
    // Renaming is held to the same rule, with the file's own extension.
    const int32_t index = 0;
    EXPECT_FALSE(list->renamePreset(index, "../up"));
    EXPECT_FALSE(list->renamePreset(index, (longest + "n").c_str()));
    // The two sides of the limit: 252 + 4 = 256 is refused, 251 + 4 = 255 is taken.
    EXPECT_FALSE(list->renamePreset(index, std::string(252, 'm').c_str()));
    EXPECT_TRUE(list->renamePreset(index, std::string(251, 'm').c_str()));
    setting->release();
    list->release();
}

TEST_F(FilePresetListTest, TypeNamesAreKeptToXmlNameCharacters)
{
    // Each character that is not allowed becomes one "_", so the length stays the same. A digit or
    // a hyphen is refused only in first place: "-x.y-1" becomes "_x.y-1" and keeps its second
    // hyphen.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"Quantize", "Quantize"}, {"Logical_Edit", "Logical_Edit"}, {"a<b>&\"c", "a_b___c"},
        {"9lives", "_lives"},     {"-x.y-1", "_x.y-1"},             {"R\x8a" "ume", "R_ume"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FFilePresetList::toXmlName(c.text).text(), c.name) << c.text;
    FFilePresetList* list = listOver(dir / "My <Presets>");
    // The space and "<" give two underscores and ">" gives one; "Preset" is then added to the end.
    EXPECT_STREQ(list->getElementName().text(), "My__Presets_Preset");
    list->release();
}

TEST_F(FilePresetListTest, UntrustedFilesGiveNoObject)
{
    const std::string folder = dir / "Drums";
    writeFile(folder + "/good.xml", presetFile("DrumsPreset", "StoredSetting", 7));
    // The files from here on each fail in their own way: another root element, a class that is not
    // accepted as preset data (twice), XML that breaks off, and no content.
    writeFile(folder + "/element.xml", presetFile("OtherPreset", "StoredSetting", 7));
    writeFile(folder + "/foreign.xml", presetFile("DrumsPreset", "ForeignSetting", 7));
    writeFile(folder + "/list.xml", presetFile("DrumsPreset", "FPresetList", 7));
    writeFile(folder + "/garbage.xml", "<DrumsPreset><obj class=");
    writeFile(folder + "/empty.xml", "");
    FFilePresetList* list = listOver(folder);
    // All six are listed, since listing goes by file name. Bad content shows only when the object
    // is asked for.
    ASSERT_EQ(names(*list), "element empty foreign garbage good list");
    for (int32_t i = 0; i < list->getPresetCount(); ++i) {
        FShared* object = list->getPresetObject(i);
        const bool good = std::string(list->getPresetName(i)) == "good";
        EXPECT_EQ(object != nullptr, good) << list->getPresetName(i);
        if (object)
            object->release();
    }
    // A file that went since the folder was read.
    std::filesystem::remove(folder + "/good.xml");
    // Index 4 is "good" in the sorted order. Its record is still in the list, but the file is
    // gone, so the answer is null.
    EXPECT_EQ(list->getPresetObject(4), nullptr);
    EXPECT_EQ(list->getPresetObject(40), nullptr);
    list->release();
}

}} // namespace
} // namespace lumetra
