// The pool controller: its named values, the "View" menu, the content it builds (tree,
// status strip, search pane and the room each takes), the tool bar from the skin, the
// window title, the two folder texts and the preview of items and regions.
#include "project/pool/PPoolController.h"

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "model/PPreviewer.h"
#include "persistence/files/FPath.h"
#include "project/pool/PPoolInformer.h"
#include "project/pool/PPoolStatusView.h"
#include "project/pool/PSearchView.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/USeparatorView.h"
#include "platform/raster/Fonts.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::AudioShape;
using test::Ref;
using C = PPoolController;

// The separator of a frame; none.
USeparatorView* separatorOf(UView* frame)
{
    // Only direct children are collected, and the first one whose class name matches is returned.
    // The static cast relies on that isA check.
    std::vector<UView*> children;
    frame->getChildren(children);
    for (UView* child : children)
        if (child->isA("USeparatorView"))
            return static_cast<USeparatorView*>(child);
    return nullptr;
}

// A project document without a file yet, named by the user.
class SongDocument : public MRootOwner {
public:
    void rootActivated(MRoot*) override {}
    void rootDeactivated(MRoot*) override {}
    void rootLengthChanged(MRoot*) override {}
    // The null path leaves the document name as the only text a title can take from this owner.
    FNPath* getDocumentPath() override { return nullptr; }
    const char* getDocumentName() const override { return "Song"; }
    void setDocumentName(const char*) override {}
    void documentRenamed() override {}
};

// Owns one studio per test and at most one controller with its content view. Tests go through
// build(), set() and drop(), so they can build several times in one body without leaving an
// earlier controller behind.
class PoolControllerTest : public testing::PoolPartTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, because the pool that build() hands to the controller
        // comes from it.
        PoolPartTest::SetUp();
        studio = new PStudio();
    }
    void TearDown() override
    {
        // Teardown runs in reverse: first the content and controller, then the studio whose
        // previewers they may be using, and last the base with the pool. drop() does nothing if
        // the test already dropped them.
        drop();
        studio->release();
        PoolPartTest::TearDown();
    }
    // The size is given as width and height, while the frame starts at (10, 20). A default build
    // therefore spans (10, 20) to (410, 320), and the offset exposes any child that is wrongly
    // placed in the parent's coordinates instead of the frame's.
    void build(int32_t width = 400, int32_t height = 300)
    {
        controller = new C(pool);
        frame = controller->createView(URect(10, 20, 10 + width, 20 + height));
    }
    // The content and the controller go, as with the window.
    void drop()
    {
        // The view is released before the controller that created it. Both pointers are then
        // cleared, so a second drop() is harmless and a later build() starts clean.
        if (frame)
            frame->release();
        frame = nullptr;
        if (controller)
            controller->release();
        controller = nullptr;
    }
    void select(CmObject* object)
    {
        GTreeViewer* viewer = controller->getTreeViewer();
        // The old selection is cleared first, so that the object is the only selected one. The
        // object needs an entry in the pool's tree, since the viewer selects tree entries and not
        // the objects themselves.
        viewer->selectAll(false);
        viewer->selectEntry(pool->getTree()->findEntry(object), false, false);
    }
    // A previewer the studio hands out for audio clips.
    PPreviewer* registerPreviewer()
    {
        // The registration name is the class name of the clips that the tests select. A previewer
        // registered under another name would leave the preview button without anything to play.
        auto* previewer = new PPreviewer();
        EXPECT_TRUE(studio->registerByName(previewer, "PAudioClip"));
        return previewer;
    }
    UValue* value(const char* name) { return controller->getValue(name); }
    // As a control changes a value: the owner hears at once, the dependents when the
    // deferred changes go out.
    static void flush() { FDependencies::getTable().flushDeferred(nullptr); }
    void set(const char* name, int32_t on)
    {
        // Both steps are needed. changeValue reaches the owner, and the flush then delivers the
        // deferred notices, so the expectations after a set() see the settled state.
        value(name)->changeValue(on);
        flush();
    }

    PStudio* studio = nullptr;
    // Null outside build() and drop(). Tests that create a controller directly must release and
    // clear it themselves, or drop() would release it a second time.
    C* controller = nullptr;
    UView* frame = nullptr;
};

TEST_F(PoolControllerTest, TheTenNamesGiveTheirValuesAndNothingElseAnswers)
{
    build();
    const char* names[] = {"infoButton", "showSearch", "expandAll",     "collapseAll",  "preview",
                           "previewLoop", "import",    "projectFolder", "recordFolder", "viewOptions"};
    // Collecting the pointers in a set shows that the names lead to ten different values. Two
    // names sharing one value would pass the null check but leave the set with nine.
    std::set<UValue*> seen;
    for (const char* name : names) {
        UValue* v = value(name);
        ASSERT_NE(v, nullptr) << name;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);
    for (const char* other : {"InfoButton", "", "view", "importMedium"})
        EXPECT_EQ(value(other), nullptr) << other;
    // A null name is a permitted argument and gives null, just like an unknown one. The lookup is
    // also case-sensitive, as "InfoButton" finds nothing.
    EXPECT_EQ(value(nullptr), nullptr);
    EXPECT_TRUE(value("projectFolder")->isA("UStringValue"));
    EXPECT_TRUE(value("recordFolder")->isA("UStringValue"));
    EXPECT_TRUE(value("viewOptions")->isA("UMenuValue"));
    // A control bound to "import" performs the command.
    GCommand* command = GCommandManager::instance().findCommand("Media", "Import Medium");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(value("import")->getOwner(), command);
    // Most push values report to the controller itself, in contrast to "import", whose owner is
    // the command.
    EXPECT_EQ(value("preview")->getOwner(), controller);
}

TEST_F(PoolControllerTest, TheViewMenuListsTheColumnsAndChecksTheShownOnes)
{
    // The stored prototype hides two columns.
    PPoolInformer::getPrototype()->setColumnShown(PPoolInformer::kDate, false);
    PPoolInformer::getPrototype()->setColumnShown(PPoolInformer::kImage, false);
    // The columns are hidden before the build, because the new tree view takes its column state
    // from the prototype and the menu takes its check marks from there.
    build();
    UMenu* menu = controller->getViewMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getTitle(), std::string("View"));
    struct Row {
        const char* title;
        int32_t tag;
    };
    // Tags 1 to 8 are the column identifiers themselves, which is why the loop below can compare a
    // tag with kDate and kImage. The commands start at 1000, clear of the column range.
    const Row rows[] = {{"Use Count", 1}, {"Status", 2},       {"Info", 3},     {"Type", 4},     {"Date", 5},
                        {"Origin Time", 6}, {"Image", 7},      {"Path", 8},     {UMenuItem::kSeparator, 0},
                        {"Show All", 1000}, {"Hide All", 1001}, {UMenuItem::kSeparator, 0}, {"Optimize Width", 1004}};
    ASSERT_EQ(menu->countItems(), int32_t(std::size(rows)));
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        EXPECT_EQ(item->getTitle(), rows[i].title) << i;
        // Separators carry no command, so only their title is compared. The zero in their rows is
        // a filler.
        if (!item->isSeparator()) {
            EXPECT_EQ(item->getTag(), rows[i].tag) << i;
            EXPECT_EQ(item->getTarget(), controller) << i;
        }
    }
    UColumnList* columns = controller->getTreeViewer()->getColumnList();
    ASSERT_NE(columns, nullptr);
    // Checks first that the hidden state really reached the column list. Otherwise the check marks
    // below would be compared with columns that are all shown.
    ASSERT_FALSE(columns->findColumn(PPoolInformer::kDate)->isShown());
    for (int32_t tag = 1; tag <= 8; ++tag)
        EXPECT_EQ(menu->findItemByTag(tag)->isChecked(), tag != PPoolInformer::kDate && tag != PPoolInformer::kImage)
            << tag;
    // The entry is a command, not a state, and so it carries no check mark.
    EXPECT_FALSE(menu->findItemByTag(1000)->isChecked());
}

TEST_F(PoolControllerTest, TheContentIsTheEditFrameWithTheTreeViewFillingIt)
{
    build(400, 300);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isA("GEditFrame"));
    EXPECT_EQ(static_cast<GEditFrame*>(frame)->getUnit(), controller);
    EXPECT_EQ(controller->getFrame(), frame);
    EXPECT_EQ(frame->getFrame(), URect(10, 20, 410, 320));
    GTreeView* tree = controller->getTreeView();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getParent(), frame);
    // The tree lies in the frame's own coordinates, so it starts at (0, 0) although the frame
    // itself sits at (10, 20).
    EXPECT_EQ(tree->getFrame(), URect(0, 0, 400, 300));
    EXPECT_EQ(tree->getSizeMode(), 0xF00u);
    GTreeViewer* viewer = controller->getTreeViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->hasTreeFlag(GTreeViewerBase::kRubberBand));
    EXPECT_EQ(viewer->getInformer(), controller->getInformer());
    EXPECT_EQ(controller->getInformer()->getPool(), pool);
    // Without the setting there is no status strip.
    EXPECT_EQ(controller->getStatusView(), nullptr);
    EXPECT_EQ(value("infoButton")->getValue(), 0);
}

TEST_F(PoolControllerTest, TheStoredStatusSettingShowsTheStripOnlyAboveZero)
{
    const struct {
        int32_t stored;
        bool shown;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        // The setting is written before each build, since the controller reads it while it creates
        // its content. The drop at the end of the round lets the next stored number be read
        // afresh.
        FDefaults* section = FDefaultPool::getSection(PPoolInformer::kSection, PPoolInformer::kSectionVersion, true);
        section->setInt(C::kShowStatusKey, c.stored);
        build();
        // The button value is reduced to 0 or 1: a stored 2 gives 1, and a stored -1 gives 0.
        EXPECT_EQ(value("infoButton")->getValue(), c.shown ? 1 : 0) << c.stored;
        PPoolStatusView* status = controller->getStatusView();
        // A hidden strip may be a null pointer or a view without a parent. The expression treats
        // both as not shown.
        EXPECT_EQ(status && status->getParent() == frame, c.shown) << c.stored;
        drop();
    }
}

TEST_F(PoolControllerTest, TheStatusStripTakesTheBottomTwentyPixelsAndIsReused)
{
    build(400, 300);
    // The strip ends short of the right edge by the scheme's scroll bar metric. It is read from
    // the current scheme, so the expected width follows the scheme instead of a fixed number.
    const int32_t scrollBar = UScheme::getCurrentScheme()->getMetric(C::kScrollBarMetric);
    GTreeView* tree = controller->getTreeView();
    PPoolStatusView* first = nullptr;
    // The second round shows that hiding really restores the start state and that showing again
    // reuses the first view. With a height of 300, the strip takes 280 to 300 and the tree ends at
    // 280.
    for (int round = 0; round < 2; ++round) {
        set("infoButton", 1);
        PPoolStatusView* status = controller->getStatusView();
        ASSERT_NE(status, nullptr);
        if (!first)
            first = status;
        EXPECT_EQ(status, first) << "one status view for every show";
        EXPECT_EQ(status->getParent(), frame);
        EXPECT_EQ(status->getFrame(), URect(0, 280, 400 - scrollBar, 300));
        EXPECT_EQ(status->getSizeMode(), 0xD00u);
        EXPECT_EQ(status->getPool(), pool);
        EXPECT_EQ(tree->getFrame(), URect(0, 0, 400, 280));
        set("infoButton", 0);
        // Hiding only detaches the strip from the frame. The controller still holds the view, so
        // the pointer stays valid after the tree has taken back the full height.
        EXPECT_EQ(status->getParent(), nullptr);
        EXPECT_EQ(controller->getStatusView(), first);
        EXPECT_EQ(tree->getFrame(), URect(0, 0, 400, 300));
    }
}

TEST_F(PoolControllerTest, TheSearchPaneTakesHalfTheTreeAndLeavesItEightyPixels)
{
    // Frame heights around the height where half the tree is exactly the tree's minimum.
    const struct {
        // The pane's top is the height less its half, but at least 80 and never below the bottom
        // edge. At 158 the half would give 79, so 80 is used; at 162 it gives 81. At 60 the limit
        // exceeds the frame, so the top is 60 and the pane has no height.
        int32_t height;
        int32_t searchTop;
    } cases[] = {{158, 80}, {160, 80}, {162, 81}, {400, 200}, {60, 60}};
    for (const auto& c : cases) {
        build(400, c.height);
        set("showSearch", 1);
        PSearchView* search = controller->getSearchView();
        ASSERT_NE(search, nullptr) << c.height;
        EXPECT_EQ(search->getParent(), frame);
        EXPECT_EQ(search->getFrame(), URect(0, c.searchTop, 400, c.height)) << c.height;
        EXPECT_EQ(search->getSizeMode(), 0xD00u);
        USeparatorView* separator = separatorOf(frame);
        ASSERT_NE(separator, nullptr);
        // The separator must sit between exactly these two views, the tree first and the pane
        // second, because dragging it trades height between them.
        EXPECT_EQ(separator->getFirstView(0), controller->getTreeView());
        EXPECT_EQ(separator->getSecondView(0), search);
        EXPECT_EQ(separator->getFirstMinimum(), C::kSeparatorLimit);
        EXPECT_EQ(separator->getSecondMinimum(), C::kSeparatorLimit);
        EXPECT_EQ(separator->getSizeMode(), 0xD00u);
        EXPECT_EQ(controller->getTreeView()->getSizeMode(), 0xF00u);
        // The separator bar is taken from the tree's side. The 80 pixels therefore include the
        // bar, and the tree itself is shorter by its thickness.
        EXPECT_EQ(controller->getTreeView()->getFrame().bottom, c.searchTop - USeparatorView::getThickness()) << c.height;
        set("showSearch", 0);
        EXPECT_EQ(separatorOf(frame), nullptr);
        EXPECT_EQ(search->getParent(), nullptr);
        EXPECT_EQ(controller->getSearchView(), search) << "kept for the next show";
        EXPECT_EQ(controller->getTreeView()->getFrame(), URect(0, 0, 400, c.height));
        drop();
    }
}

TEST_F(PoolControllerTest, AShownAgainPaneKeepsItsHeightButNeverPushesTheTreeBelowEightyPixels)
{
    build(400, 400);
    set("showSearch", 1);
    PSearchView* search = controller->getSearchView();
    // Half of 400 gives the pane 200 pixels, the height that each case below starts from.
    ASSERT_EQ(search->getFrame().getHeight(), 200);
    set("showSearch", 0);
    // The window was made smaller while the pane was hidden.
    const struct {
        // The top is the frame height less 200, but at least 80. A height of 281 gives 81 and 280
        // gives exactly 80. At 279 the result would be 79, so the pane loses one pixel, and at 200
        // it shrinks to 120.
        int32_t height;
        int32_t searchTop;
    } cases[] = {{400, 200}, {281, 81}, {280, 80}, {279, 80}, {200, 80}};
    for (const auto& c : cases) {
        frame->setFrame(URect(10, 20, 410, 20 + c.height), false);
        // The tree is resized by hand along with the frame, so that it fills the frame again
        // before the pane is shown, as it would after a window resize.
        controller->getTreeView()->setFrame(URect(0, 0, 400, c.height), false);
        set("showSearch", 1);
        EXPECT_EQ(controller->getSearchView(), search);
        EXPECT_EQ(search->getFrame(), URect(0, c.searchTop, 400, c.height)) << c.height;
        // The separator's thickness is added back, because the minimum covers the tree and the bar
        // together.
        EXPECT_GE(controller->getTreeView()->getFrame().getHeight() + USeparatorView::getThickness(), C::kMinTreeHeight);
        set("showSearch", 0);
        // Shown again from its shortest height, the pane grows no more.
        frame->setFrame(URect(10, 20, 410, 420), false);
        controller->getTreeView()->setFrame(URect(0, 0, 400, 400), false);
        // The hidden pane gets its 200 pixels back. Without this, the case at 279 would leave it
        // at 199 and the next case would start from a different height.
        search->setFrame(URect(0, 200, 400, 400), false);
    }
}

TEST_F(PoolControllerTest, WithTheStatusStripThePaneEndsTwoPixelsAboveItAndBothComeAndGo)
{
    build(400, 300);
    set("infoButton", 1);
    set("showSearch", 1);
    PPoolStatusView* status = controller->getStatusView();
    PSearchView* search = controller->getSearchView();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->getFrame().bottom, status->getFrame().top - C::kSearchGap);
    // The pane's height is half of the tree's 280 pixels, 140, measured before the gap is taken
    // off. It ends at 278 and so begins at 138.
    EXPECT_EQ(search->getFrame().top, (280 - 2) - 280 / 2);
    EXPECT_LE(controller->getTreeView()->getFrame().bottom, search->getFrame().top);
    // The strip goes: the pane and the bar move down with it, the tree follows.
    set("infoButton", 0);
    EXPECT_EQ(search->getFrame().bottom, 300);
    // With the strip gone, the pane reaches the frame's bottom edge and the tree must end right at
    // the separator. A tree left at its old height would show a hole or an overlap.
    EXPECT_EQ(controller->getTreeView()->getFrame().bottom, search->getFrame().top - USeparatorView::getThickness());
    set("showSearch", 0);
    EXPECT_EQ(controller->getTreeView()->getFrame(), URect(0, 0, 400, 300));
}

TEST_F(PoolControllerTest, TheToolBarIsTheSkinsPoolToolBarOrAnEmptyBar)
{
    build();
    // No skin: the bar is empty and the window works through its menus.
    UView* bare = controller->createToolBar(URect(0, 0, 600, 40));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->isA("UToolBar"));
    // The requested 600 by 40 is not used: the bar without a skin has its own size of 350 by 30.
    EXPECT_EQ(bare->getFrame(), URect(0, 0, 350, 30));
    EXPECT_EQ(bare->getChildCount(), 0);
    EXPECT_TRUE(bare->getName().isEmpty());
    bare->release();

    // The skin is loaded only now, because the first half of the test needs the wizard to have no
    // tool bar to offer.
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    UView* bar = controller->createToolBar(URect());
    ASSERT_EQ(bar->getChildCount(), 1);
    UView* content = bar->getFirstChild();
    EXPECT_EQ(content->getSizeMode(), 0xF00u);
    // The bar was requested with an empty rectangle, so its size can only come from the content
    // that the skin supplied.
    EXPECT_EQ(bar->getFrame(), content->getFrame());
    // Every control of the bar is bound to one of the controller's values.
    std::set<UValue*> bound;
    // Views that are not controls are skipped by the cast. The comparison is by value pointer, so
    // a control bound to a different value of the same kind would not count.
    std::vector<UView*> controls;
    content->getChildren(controls);
    for (UView* view : controls)
        if (auto* control = dynamic_cast<UControl*>(view))
            bound.insert(control->getValue());
    for (const char* name : {"infoButton", "showSearch", "expandAll", "collapseAll", "preview", "previewLoop", "import",
                             "viewOptions", "projectFolder", "recordFolder"})
        EXPECT_TRUE(bound.count(value(name))) << name << " is on no control";
    bar->release();
}

TEST_F(PoolControllerTest, TheTitleNamesTheLibraryOrTheProject)
{
    {
        build();
        CmStr title;
        EXPECT_TRUE(controller->getTitle(title));
        EXPECT_STREQ(title.text(), "Pool - Untitled");
        drop();
    }
    makeLibrary();
    // A title needs no content, so the controller is made without build() and there is no frame to
    // release.
    controller = new C(pool);
    CmStr title;
    EXPECT_TRUE(controller->getTitle(title));
    EXPECT_STREQ(title.text(), "Library - Untitled");
    Ref<FNPath> libraryFile(test::nativePath(folder / "Library/Drums Ä.npl"));
    // Once the pool has a path, the title shows the file name without its folder and without the
    // ".npl" ending, in place of "Untitled".
    pool->setDocumentPath(libraryFile.get());
    EXPECT_TRUE(controller->getTitle(title));
    // In the application's encoding, which the window's title converts to UTF-8.
    EXPECT_STREQ(title.text(), "Library - Drums \x80");
    controller->release();
    // Cleared by hand, since TearDown calls drop() and would release the controller again.
    controller = nullptr;

    // Declared before the root that points to it, so that the root is destroyed first and never
    // outlives its owner.
    SongDocument document;
    Ref<MRoot> root(new MRoot(&document, "Song"));
    auto* project = new C(root->getPool());
    EXPECT_TRUE(project->getTitle(title));
    EXPECT_STREQ(title.text(), "Pool - Song");
    project->release();
}

TEST_F(PoolControllerTest, TheFolderTextsFollowTheWorkingDirectoryAndTheRecordFolder)
{
    build();
    CmStr text;
    value("projectFolder")->getString(text);
    // Without a known project folder the text is a question mark, not an empty string.
    EXPECT_STREQ(text.text(), "?");
    // A project pool whose record folder is the audio folder below the tree's root.
    CmStr rootName;
    ASSERT_TRUE(pool->getTree()->getEntryName(pool->getTree()->getRoot(), rootName));
    value("recordFolder")->getString(text);
    // The text is built from tree entry names, starting with the root's, joined by backslashes. It
    // is a path in the pool's tree and not one on disk.
    EXPECT_EQ(std::string(text.text()), std::string(rootName.text()) + "\\Audio");
    // A folder of its own below the audio folder, and a tree change tells the text.
    GTreeEntry* takes = pool->getTree()->addEntry(pool->getAudioFolder(), "Takes");
    pool->setRecordFolder(takes);
    // The notice is delivered by calling update() directly, so this step depends on no flush.
    controller->update(pool->getTree(), 1);
    value("recordFolder")->getString(text);
    EXPECT_EQ(std::string(text.text()), std::string(rootName.text()) + "\\Audio\\Takes");

    makeLibrary();
    // Both texts are refreshed explicitly after the pool has become a library. A library shows its
    // own folder as the project folder and a dash for the record folder, as it has none to name.
    controller->updateProjectFolderText();
    controller->updateRecordFolderText(true);
    value("projectFolder")->getString(text);
    EXPECT_EQ(std::string(text.text()), folder / "Library");
    value("recordFolder")->getString(text);
    EXPECT_STREQ(text.text(), "-");
}

TEST_F(PoolControllerTest, ATreeChangeReachesTheShownStatusStrip)
{
    build();
    set("infoButton", 1);
    PPoolStatusView* status = controller->getStatusView();
    // The counts must be valid beforehand. Otherwise the check at the end would pass even if the
    // controller never told the strip.
    status->count();
    ASSERT_TRUE(status->areCountsValid());
    clip("Library/Audio/take.wav", 100);
    controller->update(pool->getTree(), 1);
    EXPECT_FALSE(status->areCountsValid());
}

TEST_F(PoolControllerTest, ThePushValuesExpandAndCollapseTheWholeTree)
{
    GTreeEntry* inner = nullptr;
    build();
    // Two levels are added below the audio folder, so that expanding must go deeper than the first
    // level. "Old" gives "Takes" something to expand.
    inner = pool->getTree()->addEntry(pool->getAudioFolder(), "Takes");
    pool->getTree()->addEntry(inner, "Old");
    set("collapseAll", 1);
    // Collapsing comes first, so the flags seen after "expandAll" were set by that value and were
    // not left over from building the tree.
    EXPECT_FALSE(pool->getAudioFolder()->hasFlag(GTreeEntry::kExpanded));
    set("collapseAll", 0);
    set("expandAll", 1);
    EXPECT_TRUE(pool->getAudioFolder()->hasFlag(GTreeEntry::kExpanded));
    EXPECT_TRUE(inner->hasFlag(GTreeEntry::kExpanded));
    set("expandAll", 0);
    // Turning a push value off does nothing.
    EXPECT_TRUE(inner->hasFlag(GTreeEntry::kExpanded));
}

TEST_F(PoolControllerTest, ThePreviewButtonPlaysWhatCanPlayAndDropsBackOtherwise)
{
    makeLibrary();
    build();
    // The two clips differ in the last argument: with 0 the clip counts as offline here, with 400
    // it can be played.
    PAudioClip* missing = clip("Library/Audio/missing.wav", 0);
    PAudioClip* present = clip("Library/Audio/take.wav", 400);
    UValue* preview = value("preview");

    // Nothing selected, an offline item, an online item with no previewer for its class.
    set("preview", 1);
    EXPECT_EQ(preview->getValue(), 0);
    select(missing);
    set("preview", 1);
    EXPECT_EQ(preview->getValue(), 0);
    select(present);
    set("preview", 1);
    EXPECT_EQ(preview->getValue(), 0);
    // No previewer is kept when the lookup for the item's class finds none, and the button falls
    // back to 0.
    EXPECT_EQ(controller->getPreviewer(), nullptr);

    PPreviewer* previewer = registerPreviewer();
    // The offline clip is tried again now that a previewer exists. The earlier attempt could have
    // failed for lack of a previewer alone.
    select(missing);
    set("preview", 1);
    EXPECT_EQ(preview->getValue(), 0) << "an offline item never plays";
    EXPECT_FALSE(previewer->isPlaying());

    select(present);
    set("preview", 1);
    EXPECT_EQ(preview->getValue(), 1);
    EXPECT_EQ(controller->getPreviewer(), previewer);
    EXPECT_TRUE(controller->isPreviewing());
    // The controller registers itself as the client, and this is how it later tells its own
    // preview from one started by others.
    EXPECT_EQ(previewer->getClient(), controller);
    EXPECT_EQ(previewer->getStart(), 0);
    // A whole item is started with zero for both start and length, while a region passes its own
    // range.
    EXPECT_EQ(previewer->getLength(), 0);

    set("previewLoop", 1);
    EXPECT_TRUE(previewer->isLooping());
    set("preview", 0);
    EXPECT_FALSE(previewer->isPlaying());
    EXPECT_FALSE(controller->isPreviewing());

    // The previewer's own changes come back to both values.
    set("preview", 1);
    ASSERT_TRUE(previewer->isPlaying());
    previewer->setLooping(false); // ends a looping preview
    // The previewer was changed directly and not through set(), so its notice has to be flushed
    // before the controller's values can follow.
    flush();
    EXPECT_EQ(value("previewLoop")->getValue(), 0);
    EXPECT_EQ(preview->getValue(), 0);
    set("preview", 1);
    previewer->stop();
    flush();
    EXPECT_EQ(preview->getValue(), 0);
    // Another client's preview does not light the button.
    previewer->startRange(present, 0, 0, pool);
    flush();
    EXPECT_EQ(preview->getValue(), 0);
    previewer->stop();
}

TEST_F(PoolControllerTest, ARegionPlaysOverItsRange)
{
    makeLibrary();
    build();
    PAudioClip* present = clip("Library/Audio/take.wav", 400);
    // The numbers are start and length, not start and end: the preview runs from 100 for 200, as
    // checked at the end.
    auto* marker = new MRegionMarker(100.0, 200.0, "Verse");
    test::addEventTo(present, marker);
    auto* region = new PRegionClip(present, marker);
    // The region's entry goes below the entry of its clip. It has to be in the tree, because
    // select() looks the object up there.
    ASSERT_NE(pool->getTree()->insertEntry(pool->getTree()->findEntry(present), region, "Verse"), nullptr);
    PPreviewer* previewer = registerPreviewer();
    pool->getTree()->setAllExpanded(true);
    select(region);
    ASSERT_EQ(controller->getFirstSelected(), region);
    // The preview must therefore work from the first selected object. Going by the selected media
    // would find nothing to play for a region.
    EXPECT_EQ(controller->getSelectedMedia(), nullptr) << "a region is no media item";
    set("preview", 1);
    EXPECT_EQ(value("preview")->getValue(), 1);
    EXPECT_EQ(previewer->getStart(), int32_t(region->getStart()));
    EXPECT_EQ(previewer->getLength(), int32_t(region->getLength()));
    // The fixed numbers back up the comparison with the region, which would also hold if the
    // region itself reported a wrong range.
    EXPECT_EQ(previewer->getStart(), 100);
    EXPECT_EQ(previewer->getLength(), 200);
    previewer->stop();
}

TEST_F(PoolControllerTest, TheSelectedMediaIsTheFirstOutsideTheTrash)
{
    makeLibrary();
    build();
    EXPECT_EQ(controller->getFirstSelected(), nullptr);
    EXPECT_EQ(controller->getSelectedMedia(), nullptr);
    PAudioClip* trashed = clip("Library/Audio/old.wav", 100);
    PAudioClip* kept = clip("Library/Audio/new.wav", 100);
    pool->moveToTrash(trashed);
    pool->getTree()->setAllExpanded(true);
    select(trashed);
    // The two queries differ here: the first selected object may lie in the trash, but it does not
    // count as selected media.
    EXPECT_EQ(controller->getFirstSelected(), trashed);
    EXPECT_EQ(controller->getSelectedMedia(), nullptr);
    // The viewer is called directly because select() would clear the selection first, and the
    // trashed clip is meant to stay in it ahead of the kept one.
    controller->getTreeViewer()->selectEntry(pool->getTree()->findEntry(kept), false, false);
    EXPECT_EQ(controller->getSelectedMedia(), kept);
}

TEST_F(PoolControllerTest, GoingAwayStopsOnlyThePreviewItStarted)
{
    makeLibrary();
    build();
    PAudioClip* present = clip("Library/Audio/take.wav", 400);
    PPreviewer* previewer = registerPreviewer();
    select(present);
    set("preview", 1);
    ASSERT_TRUE(previewer->isPlaying());
    // A clone shares the values and views; its end leaves the original working.
    auto* copy = static_cast<C*>(controller->clone());
    // The same pointer comes back, so the clone holds no copies. Its release must neither stop the
    // running preview nor reset the shared button.
    EXPECT_EQ(copy->getValue("preview"), value("preview"));
    copy->release();
    EXPECT_TRUE(previewer->isPlaying());
    EXPECT_EQ(value("preview")->getValue(), 1);

    UValue* held = value("preview");
    // The extra reference keeps the value alive past drop(), as a control still holding it would.
    held->retain();
    drop();
    EXPECT_FALSE(previewer->isPlaying());
    // The controller has to take itself out as owner when it goes. Otherwise the next changeValue
    // would call into a released object.
    EXPECT_EQ(held->getOwner(), nullptr);
    held->changeValue(0);
    flush(); // a control that outlived the controller changes nothing
    held->release();

    // A preview another client took over plays on.
    build();
    // The new controller has a new viewer, so the clip is selected again before it can be
    // previewed.
    select(present);
    set("preview", 1);
    ASSERT_EQ(previewer->getClient(), controller);
    previewer->startRange(present, 0, 0, pool);
    flush();
    // The button has already dropped to 0 while the previewer still plays. When the controller
    // goes, it must check the client and not merely whether something is playing.
    EXPECT_EQ(value("preview")->getValue(), 0);
    drop();
    EXPECT_TRUE(previewer->isPlaying());
    previewer->stop();
}

}} // namespace
} // namespace lumetra
