// The path-name resolver over the paths of a moved project: what it lists as unresolved,
// how "Ascend" generalises a pattern, how a new filter is made (and refused for a folder
// that is not there), the project folder's filter and its check box in step, the redraw
// bound of the file table and that Cancel keeps what was changed.
#include "audio/editing/openers/PPathResolverDialog.h"
#include "audio/editing/openers/tests/PathResolverScene.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/DialogSeenTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Fixture for the resolver tests. The filter list and the dialog's store are reached through
// static calls and outlive a test, so both are reset before and after each case. The dialog works
// on pointers into stored_, so the fixture's vectors must outlive it; a dialog held as a local of
// the test body is released before they go.
class PathResolver : public DialogSeenTest {
protected:
    PathResolver()
    {
        FRelativePath::resetFiltersForTesting();
        PPathResolverDialog::resetStoreForTesting();
    }
    ~PathResolver() override
    {
        PPathResolverDialog::resetStoreForTesting();
        FRelativePath::resetFiltersForTesting();
    }

    // Builds a dialog over the given paths, with the "Song" folder as the project. The dialog is
    // reference counted, so the deleter calls release() instead of delete. A second call refills
    // stored_ and paths_, which pulls the paths from under a dialog made earlier, so a test makes
    // one dialog only.
    std::unique_ptr<PPathResolverDialog, void (*)(PPathResolverDialog*)> make(const std::vector<const char*>& texts)
    {
        // Sized in one go because paths_ takes the address of each element; growing the vector
        // afterwards could move them.
        stored_ = std::vector<FRelativePath>(texts.size());
        paths_.clear();
        for (size_t i = 0; i < texts.size(); ++i) {
            stored_[i].parse(texts[i]);
            paths_.push_back(&stored_[i]);
        }
        FNPath project(projectFolder.c_str(), kPathFolder);
        return {new PPathResolverDialog(&paths_, &project), [](PPathResolverDialog* d) { d->release(); }};
    }

    // Plays the part of a control reporting a change: a temporary value without an owner carries
    // the control's tag and is handed straight to update(). The number has to be set before that
    // call, since the dialog reads tag and value from it.
    static void tell(PPathResolverDialog& dialog, int32_t tag, int32_t value)
    {
        UIntValue told(0, 0x7fffffff);
        told.setOwner(nullptr, tag);
        told.setValue(value);
        dialog.update(&told, 0);
    }

    // The unresolved paths as text, in the dialog's own order, so that a failed comparison prints
    // readable names.
    static std::vector<std::string> unresolved(const PPathResolverDialog& dialog)
    {
        std::vector<std::string> out;
        for (const FRelativePath* p : dialog.getUnresolved()) {
            CmStr t;
            p->toString(t);
            out.emplace_back(t.text());
        }
        return out;
    }

    // The entry's position in the filter list, which is also the row number clickFilter() takes;
    // -1 if the entry is not registered.
    static int32_t rowOf(const PPathFilterTable* entry)
    {
        const auto& list = FRelativePath::filters();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == entry)
                return int32_t(i);
        return -1;
    }

    // Finds the first filter whose pattern is exactly this text; wildcards are not applied. Null
    // if there is none.
    static const PPathFilterTable* byPattern(const char* pattern)
    {
        for (const PPathFilterTable* e : FRelativePath::filters())
            if (std::string(e->pattern.text()) == pattern)
                return e;
        return nullptr;
    }

    // Declared before projectFolder, whose initialiser reads it.
    TempFolder temp;
    std::string projectFolder = temp / "Song";
    std::vector<FRelativePath> stored_;
    std::vector<FRelativePath*> paths_;
};

TEST_F(PathResolver, BuildsWithItsControlsAndTheProjectFolderFilter)
{
    auto dialog = make({"../Shared/Pad.wav", "Audio/Kick.wav"});
    EXPECT_STREQ(dialog->getName().text(), "Resolve Path-Names");
    EXPECT_EQ(dialog->getWidth(), 400);
    EXPECT_EQ(dialog->getHeight(), 600);
    // The masked comparison demands all three bits of 0x2801 and leaves the other style bits open.
    EXPECT_EQ(dialog->getStyle() & 0x2801u, 0x2801u);
    // The project folder's filter resolves the path inside the project.
    ASSERT_NE(FRelativePath::getHomeEntry(), nullptr);
    EXPECT_EQ(rowOf(FRelativePath::getHomeEntry()), 0);
    EXPECT_EQ(unresolved(*dialog), std::vector<std::string>{"../Shared/Pad.wav"});
    EXPECT_STREQ(dialog->getPatternValue()->getText().text(), "../Shared/Pad.wav");
    EXPECT_STREQ(dialog->getFolderValue()->getText().text(), "choose folder...");
    EXPECT_EQ(dialog->getFolderButtonTag(), PPathResolverDialog::kChooseFolder);
    EXPECT_EQ(dialog->getFileTable()->getRowCount(), 1);
    EXPECT_EQ(dialog->getFilterTable()->getRowCount(), 1);
    // Both tables carry a header row with their column titles.
    for (UMatrixView* table : {dialog->getFileTable(), dialog->getFilterTable()}) {
        ASSERT_NE(table->getHeaderView(), nullptr);
        EXPECT_EQ(table->getHeaderView()->getHeight(), 16);
    }
    // Pairs of check box tag and expected state for a store that has just been reset. 1006 is the
    // box tied to the project folder's filter.
    const std::pair<int32_t, int32_t> boxes[] = {{1006, 1}, {1008, 0}, {1009, 1}, {1010, 0}, {1007, 0}, {1011, 0}};
    for (const auto& [tag, on] : boxes) {
        SCOPED_TRACE(tag);
        ASSERT_NE(dialog->getCheckValue(tag), nullptr);
        EXPECT_EQ(dialog->getCheckValue(tag)->getValue(), on);
    }
    // A row click puts that path into the pattern field; a row past the end does nothing.
    dialog->getPatternValue()->assign("x");
    tell(*dialog, PPathResolverDialog::kFileRow, 1);
    EXPECT_STREQ(dialog->getPatternValue()->getText().text(), "x");
    tell(*dialog, PPathResolverDialog::kFileRow, 0);
    EXPECT_STREQ(dialog->getPatternValue()->getText().text(), "../Shared/Pad.wav");

    // Made by name: no paths, no folder.
    const FClass* record = FClassRegistry::getRegistry().findClass("PPathResolverDialog");
    ASSERT_NE(record, nullptr);
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("UModalDialog"));
    EXPECT_TRUE(static_cast<PPathResolverDialog*>(made)->getUnresolved().empty());
    made->release();
}

TEST_F(PathResolver, AllResolvedLeavesTheFileTableEmpty)
{
    auto dialog = make({"Audio/Kick.wav", "Vox.wav"});
    EXPECT_TRUE(dialog->getUnresolved().empty());
    // With nothing left to resolve, the pattern field carries this message instead of a path.
    EXPECT_STREQ(dialog->getPatternValue()->getText().text(), "all files resolved!");
    EXPECT_EQ(dialog->getFileTable()->getRowCount(), 0);
}

TEST(PathResolverAscend, GeneralisesByOneFolderLevel)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"A/B/c.wav", "A/B/*"}, {"A/B/*", "A/*"},     {"../*", "../*"}, // two dots, slash, star: unchanged
        {"../A/*", "../*"},     {"../../A/*", "../../*"}, {"../../*", "../../*"},
        {"c.wav", "c.wav"},     {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PPathResolverDialog::ascend(c.in), c.out);
    }
}

TEST_F(PathResolver, AscendButtonChangesThePatternField)
{
    auto dialog = make({"A/B/c.wav"});
    // The project folder's filter would resolve this path and leave no row to click. The flag is
    // written directly, behind the dialog's back, so the list has to be refreshed by hand.
    FRelativePath::getHomeEntry()->active = false;
    dialog->refreshUnresolved();
    tell(*dialog, PPathResolverDialog::kFileRow, 0);
    tell(*dialog, PPathResolverDialog::kAscend, 1);
    EXPECT_STREQ(dialog->getPatternValue()->getText().text(), "A/B/*");
    // The second press starts from the text the first one left in the field, so presses add up.
    tell(*dialog, PPathResolverDialog::kAscend, 1);
    EXPECT_STREQ(dialog->getPatternValue()->getText().text(), "A/*");
}

TEST_F(PathResolver, AddFilterResolvesMovedPathsAndReplacesByPattern)
{
    // Both folders must exist on disk, because a filter over a missing folder is refused.
    std::filesystem::create_directories(temp / "Moved");
    std::filesystem::create_directories(temp / "Elsewhere");
    // 0x8E is é in Mac Roman; the native path further down is expected to hold the same letter as
    // the UTF-8 bytes C3 A9.
    auto dialog = make({"../Shared/Pad.wav", "../Shared/Caf\x8E.wav", "../Other/x.wav"});
    ASSERT_EQ(dialog->getUnresolved().size(), 3u);
    dialog->getPatternValue()->assign("../Shared/*");
    FNPath moved((temp / "Moved").c_str(), kPathFolder);
    // Choosing a folder turns the button from "choose" to "add"; a successful add turns it back,
    // which the two tag checks follow.
    dialog->folderChosen(moved);
    EXPECT_EQ(dialog->getFolderButtonTag(), PPathResolverDialog::kAddFilter);
    tell(*dialog, PPathResolverDialog::kAddFilter, 1);
    EXPECT_EQ(dialog->getFolderButtonTag(), PPathResolverDialog::kChooseFolder);
    EXPECT_EQ(unresolved(*dialog), std::vector<std::string>{"../Other/x.wav"});
    // The list shrinks from three paths to one, yet rows two and three must be redrawn too, or
    // their old text would stay visible.
    EXPECT_EQ(dialog->lastRedrawnRows(), 3) << "rows up to the old count are redrawn";
    const PPathFilterTable* added = byPattern("../Shared/*");
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added->folder, nullptr);
    // One "." per leading two-dot segment; the non-ASCII path resolves inside the folder.
    FNPath* made = stored_[1].resolveThrough(*added);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->nativePath(), (temp / "Moved/Shared/Caf\xC3\xA9.wav"));
    made->release();

    // The same pattern again replaces the filter.
    const size_t before = FRelativePath::filters().size();
    dialog->getPatternValue()->assign("../Shared/*");
    dialog->folderChosen(FNPath((temp / "Elsewhere").c_str(), kPathFolder));
    tell(*dialog, PPathResolverDialog::kAddFilter, 1);
    EXPECT_EQ(FRelativePath::filters().size(), before);
    CmStr full;
    // Looked up afresh rather than through `added`, since the second add may have put another
    // entry in its place.
    byPattern("../Shared/*")->folder->getFullPath(full);
    EXPECT_NE(std::string(full.text()).find("Elsewhere"), std::string::npos);

    // Cancel keeps the filters.
    tell(*dialog, lumetra::UModalDialog::kCancelTag, 1);
    EXPECT_TRUE(dialog->isClosed());
    EXPECT_NE(byPattern("../Shared/*"), nullptr);
}

TEST_F(PathResolver, DescentsFollowTheLeadingTwoDotSegments)
{
    std::filesystem::create_directories(temp / "Moved");
    auto dialog = make({"../../A/x.wav"});
    struct Case {
        const char* pattern;
        const char* expectedTail;
    };
    // Each "../" is three characters long, so the position of the last ".." gives the number of
    // descents: 0 / 3 + 1 = 1 and 3 / 3 + 1 = 2.
    const Case cases[] = {
        {"../A/*", "Moved/."},       // last ".." at 0: one descent
        {"../../A/*", "Moved/./."},  // at 3: two
        {"A/*", "Moved"},            // none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        dialog->getPatternValue()->assign(c.pattern);
        dialog->folderChosen(FNPath((temp / "Moved").c_str(), kPathFolder));
        tell(*dialog, PPathResolverDialog::kAddFilter, 1);
        const PPathFilterTable* added = byPattern(c.pattern);
        ASSERT_NE(added, nullptr);
        CmStr full;
        added->folder->getFullPath(full);
        const std::string text = full.text();
        const std::string tail = c.expectedTail;
        // Guards the substr below: with a text shorter than the tail, the unsigned subtraction
        // would wrap around.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
    EXPECT_TRUE(dialog->getUnresolved().empty());
    // A climb out of the chosen folder stays unresolved all the same.
    FRelativePath climb;
    // Followed from "Moved/.", this path goes to Moved, into a, back to Moved and then above it.
    climb.parse("../a/../../x");
    const PPathFilterTable* parent = byPattern("../A/*");
    EXPECT_EQ(climb.resolveThrough(*parent), nullptr);
}

TEST_F(PathResolver, MissingFolderAddsNothingAndStaysArmed)
{
    auto dialog = make({"../Shared/Pad.wav"});
    const size_t before = FRelativePath::filters().size();
    // A folder pattern over a folder that is not there, then a file pattern in one.
    const std::pair<const char*, std::string> cases[] = {
        {"../Shared/*", temp / "Gone"},
        {"../Shared/Pad.wav", temp / "Gone/Pad.wav"},
    };
    for (const auto& [pattern, folder] : cases) {
        SCOPED_TRACE(pattern);
        dialog->getPatternValue()->assign(pattern);
        dialog->folderChosen(FNPath(folder.c_str(), kPathFolder));
        tell(*dialog, PPathResolverDialog::kAddFilter, 1);
        EXPECT_EQ(FRelativePath::filters().size(), before);
        // A refused add leaves the button on "add", so the user can correct the folder and press
        // again.
        EXPECT_EQ(dialog->getFolderButtonTag(), PPathResolverDialog::kAddFilter);
    }
    // A file pattern whose folder exists is added.
    std::filesystem::create_directories(temp / "Here");
    dialog->getPatternValue()->assign("../Shared/Pad.wav");
    // Written into the field without folderChosen(), whose last folder was under Gone. The add
    // succeeds, so it goes by the field's text.
    dialog->getFolderValue()->assign((temp / "Here/Pad.wav").c_str());
    tell(*dialog, PPathResolverDialog::kAddFilter, 1);
    EXPECT_EQ(FRelativePath::filters().size(), before + 1);
    EXPECT_TRUE(dialog->getUnresolved().empty());
}

TEST_F(PathResolver, ProjectFilterCellAndCheckBoxStayInStep)
{
    // A filter without a folder still counts its matching paths as resolved, as the empty list
    // below shows.
    PPathFilterTable other{true, "../Shared/*", nullptr};
    FRelativePath::registerFilter(&other);
    auto dialog = make({"Audio/Kick.wav", "../Shared/Pad.wav"});
    PPathFilterTable* home = FRelativePath::getHomeEntry();
    const int32_t homeRow = rowOf(home);
    // Row -1 is ignored by clickFilter(), so a missing entry has to stop the test here.
    ASSERT_GE(homeRow, 0);
    EXPECT_TRUE(dialog->getUnresolved().empty());

    dialog->clickFilter(homeRow);
    EXPECT_FALSE(home->active);
    EXPECT_EQ(dialog->getCheckValue(1006)->getValue(), 0);
    EXPECT_EQ(unresolved(*dialog), std::vector<std::string>{"Audio/Kick.wav"});

    tell(*dialog, 1006, 1);
    EXPECT_TRUE(home->active);
    EXPECT_TRUE(dialog->getUnresolved().empty());

    // Any other filter just flips; a row past the end is ignored.
    dialog->clickFilter(rowOf(&other));
    EXPECT_FALSE(other.active);
    EXPECT_EQ(unresolved(*dialog), std::vector<std::string>{"../Shared/Pad.wav"});
    // The size is the first row past the end, and -1 is what rowOf() gives for an unknown entry.
    dialog->clickFilter(int32_t(FRelativePath::filters().size()));
    dialog->clickFilter(-1);
    EXPECT_EQ(dialog->getCheckValue(1006)->getValue(), 1);
    // The filter list holds the address of `other`, a local. The dialog goes first, then the list
    // is emptied while `other` still exists; the fixture's destructor would run too late for that.
    dialog.reset();
    FRelativePath::resetFiltersForTesting();
}

TEST_F(PathResolver, OkClosesTheDialog)
{
    auto dialog = make({"../x.wav"});
    // A report with value 0 on the OK tag must not close the dialog; only the press with value 1
    // does.
    tell(*dialog, PPathResolverDialog::kOk, 0);
    EXPECT_FALSE(dialog->isClosed());
    tell(*dialog, PPathResolverDialog::kOk, 1);
    EXPECT_TRUE(dialog->isClosed());
}

using PathResolverSeen = DialogSeenTest;

// The alias leaves out the PathResolver fixture and its resets, so showPathResolver() does its
// own.
TEST_F(PathResolverSeen, TwoUnresolvedPathsAndThreeFilters)
{
    const raster::PixelMap shown = showPathResolver(screen);
    // Ends the test on an empty or tiny capture before it reaches the image comparison.
    ASSERT_GT(shown.width(), 300);
    expectGolden(shown, LUMETRA_OPENERS_TEST_DATA, "path-resolver");
}

}} // namespace
} // namespace lumetra::testing
