// The informer: neutral defaults over a tree of named folders, the update protocol that
// re-reads a changed object and tells the viewers (with the window's deferral), the
// selection it collects from the viewers, and the appearance defaults.
#include "framework/trees/tests/TreeTestSupport.h"

#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::childNames;
using test::CountingInformer;
using test::LoggingView;
using test::Models;

// Drives the base class itself with two folders made by name alone, first through the tree and
// then through the informer's own methods. Entry a has to survive to the end because later checks
// use it, so b is the one moved and removed.
TEST(GTreeInformerTest, BaseDefaultsOverNamedFolders)
{
    auto* tree = new GTree("root");
    auto* informer = new GTreeInformer(tree);
    EXPECT_EQ(tree->getInformer(), informer);
    // One count comes from new, the other is held by the informer since its construction.
    EXPECT_EQ(tree->getRetainCount(), 2);
    GTreeEntry* a = tree->addEntry(tree->getRoot(), "a");
    GTreeEntry* b = tree->addEntry(tree->getRoot(), "b");
    CmStr title;
    EXPECT_TRUE(tree->getEntryName(a, title));
    EXPECT_STREQ(title.text(), "a");
    EXPECT_FALSE(tree->fetchChildren(a));
    EXPECT_TRUE(tree->canMove(b, a));
    // After this b lies below a, so the removal two lines on takes it from its new parent.
    EXPECT_TRUE(tree->moveEntry(b, a));
    EXPECT_TRUE(tree->canRemove(b, false));
    EXPECT_TRUE(tree->removeEntry(b));
    // The neutral answers.
    GModel model("model");
    FShared other;
    EXPECT_TRUE(informer->getTitle(&model, title));
    EXPECT_STREQ(title.text(), "model");
    EXPECT_FALSE(informer->getTitle(&other, title));
    EXPECT_FALSE(informer->setTitle(&model, "x"));
    // The out parameter starts non-null on purpose: the null check afterwards then proves that the
    // call cleared it, not merely that it returned 0.
    CmObject* icon = &other;
    EXPECT_EQ(informer->getIcon(&model, false, icon), 0);
    EXPECT_EQ(icon, nullptr);
    icon = &other;
    EXPECT_FALSE(informer->getEntryIcon(a, true, icon));
    EXPECT_EQ(icon, nullptr);
    EXPECT_FALSE(informer->hasChildren(&model));
    EXPECT_TRUE(informer->isVisible(a));
    // The base answers -1, not 0, although hasChildren says false. A caller must not use the
    // result as a number of children without testing for it.
    EXPECT_EQ(informer->countChildren(&model, false), -1);
    CmLinkedList list;
    int32_t outFlags = 0;
    EXPECT_FALSE(informer->getChildren(&model, list, outFlags));
    EXPECT_FALSE(informer->insertObjects(list, a));
    EXPECT_TRUE(informer->removeObjects(list, &model));
    EXPECT_TRUE(informer->moveObjects(list, &model, &model));
    EXPECT_EQ(informer->removeSelection(list), 0);
    EXPECT_TRUE(informer->canInsert(nullptr, a));
    EXPECT_TRUE(informer->canRemove(&model, true));
    EXPECT_TRUE(informer->canRename(&model));
    EXPECT_EQ(informer->getTitleColumn(), 0);
    EXPECT_EQ(informer->getEntryKey(a), 0u);
    EXPECT_EQ(informer->findEntryByKey(tree->getRoot(), 1), nullptr);
    // Declared after model and other, so both lists are destroyed before the stack objects they
    // were given.
    CmLinkedList container;
    container.add(&model);
    container.add(&other);
    EXPECT_TRUE(informer->collectEntries(container, list));
    EXPECT_EQ(list.getCount(), 2);
    // The informer goes first: its release unregisters it and gives back its hold on the tree, 2
    // to 1. The last release then belongs to the test.
    informer->release();
    EXPECT_EQ(tree->getInformer(), nullptr);
    EXPECT_EQ(tree->getRetainCount(), 1);
    tree->release();
}

TEST(GTreeInformerTest, CloneSharesTheTreeWithoutBecomingItsInformer)
{
    auto* tree = new GTree("root");
    auto* informer = new GTreeInformer(tree, GTreeInformer::kNoRenaming);
    // No check reads the font. It only makes the clone and both releases run on an informer that
    // has one set.
    informer->setFont(new UFont);
    auto* copy = static_cast<GTreeInformer*>(informer->clone());
    EXPECT_EQ(copy->getTree(), tree);
    EXPECT_EQ(copy->getOptions(), GTreeInformer::kNoRenaming);
    EXPECT_EQ(tree->getInformer(), informer);
    copy->release();
    EXPECT_EQ(tree->getInformer(), informer); // not cleared by the clone
    informer->release();
    tree->release();
}

// A window that counts the redraws of its waiting area.
class CountingWindow : public UWindow {
public:
    CountingWindow() : UWindow(URect(0, 0, 200, 200), "w") {}
    void handleUpdateEvent() override
    {
        ++redraws;
        // The base call keeps the window's normal update handling going; the override only counts.
        UWindow::handleUpdateEvent();
    }
    int32_t redraws = 0;
};

// A view that notes whether its window deferred updates while it heard a notice.
class DeferralView : public LoggingView {
public:
    using LoggingView::LoggingView;
    void update(CmObject* sender, int32_t hint) override
    {
        LoggingView::update(sender, hint);
        // Read during the notice, because the deferral may be over once updateEntry returns. A
        // view outside a window, such as second in the fixture below, records false.
        deferred.push_back(getWindow() && getWindow()->isUpdateDeferred());
    }
    std::vector<bool> deferred;
};

class UpdateEntryTest : public ::testing::Test {
protected:
    // Builds root > top with top not yet fetched, and two viewers on one log, so every notice that
    // reaches both is logged twice. Only view sits in a window.
    void SetUp() override
    {
        tree = new GTree("root", nullptr, GTree::kSortNewEntries);
        informer = new CountingInformer(tree);
        top = models.make("top");
        // Given as b, a so that a later "a b" shows the tree's sorting at work and not just the
        // informer's order.
        informer->children[top] = {models.make("b"), models.make("a")};
        topEntry = tree->insertEntry(tree->getRoot(), top, nullptr);
        window = new CountingWindow;
        view = new DeferralView(tree, &log);
        window->addChild(view);
        second = new DeferralView(tree, &log);
        informer->addView(view);
        informer->addView(second);
    }
    // Viewers are detached before they are released, and the tree goes last. view has no release
    // of its own here because it was handed to the window; second never was. Fixture members such
    // as models and log still exist at this point.
    void TearDown() override
    {
        informer->removeView(view);
        informer->removeView(second);
        second->release();
        window->release();
        informer->release();
        tree->release();
    }
    Models models;
    GTree* tree = nullptr;
    CountingInformer* informer = nullptr;
    GModel* top = nullptr;
    GTreeEntry* topEntry = nullptr;
    CountingWindow* window = nullptr;
    DeferralView* view = nullptr;
    DeferralView* second = nullptr;
    std::vector<std::string> log;
};

TEST_F(UpdateEntryTest, RefetchWarnsTheViewsThenReadsAgain)
{
    // Expanding is what fetches a and b. Without it the update would find nothing to re-read and
    // would skip the pre-notice.
    ASSERT_TRUE(tree->setExpanded(topEntry, true));
    EXPECT_EQ(childNames(tree, topEntry), "a b");
    informer->children[top] = {models.make("c")};
    informer->updateEntry(top, false, true); // by data object
    // The pre-notice with bit 0x800 to each view, then the notice with hint 0x200.
    EXPECT_EQ(log, (std::vector<std::string>{"top:0", "top:0", "top:512", "top:512"}));
    // flagsSeen belongs to one view while the log is shared, so index 0 is this view's pre-notice
    // and index 1 its second notice, not the first two log lines.
    EXPECT_TRUE(view->flagsSeen[0] & GTreeEntry::kAboutToRefresh);
    EXPECT_FALSE(view->flagsSeen[1] & GTreeEntry::kAboutToRefresh);
    EXPECT_FALSE(topEntry->hasFlag(GTreeEntry::kAboutToRefresh));
    EXPECT_EQ(childNames(tree, topEntry), "c");
    EXPECT_TRUE(topEntry->hasFlag(GTreeEntry::kExpanded)); // expanded again
    EXPECT_EQ(window->redraws, 0);                          // not asked to redraw now
}

TEST_F(UpdateEntryTest, RefetchOfAnUnfetchedEntryOnlyNotifies)
{
    // top was never expanded, so there are no old children to warn about. The notice still carries
    // 512, but the fetch is left for later, as the call count of 0 shows.
    informer->updateEntry(topEntry, false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"top:512", "top:512"}));
    EXPECT_EQ(informer->getChildrenCalls, 0);
    // Nothing for an object without an entry.
    log.clear();
    informer->updateEntry(models.make("stranger"), true, true);
    EXPECT_TRUE(log.empty());
}

TEST_F(UpdateEntryTest, ResortingMarksTheEntryMoved)
{
    ASSERT_TRUE(tree->setExpanded(topEntry, true));
    GTreeEntry* a = topEntry->getFirstChild();
    // Renaming the model alone does not move its entry; updateEntry does the re-sorting. The title
    // goes from "a" to "z", so the entry passes b.
    static_cast<GModel*>(a->getDataObject())->setName("z");
    informer->updateEntry(a, false, false);
    EXPECT_EQ(childNames(tree, topEntry), "b z");
    EXPECT_EQ(log, (std::vector<std::string>{"z:0", "z:0"}));
    EXPECT_TRUE(view->flagsSeen[0] & GTreeEntry::kMoved);
    // The mark lasts only for the notice; a viewer has to read it inside update.
    EXPECT_FALSE(a->hasFlag(GTreeEntry::kMoved));
    // Not moved when the place stays.
    log.clear();
    // Emptied so that index 0 is the notice of the second call. The entry is already last, so
    // re-sorting leaves it there.
    view->flagsSeen.clear();
    informer->updateEntry(a, false, false);
    EXPECT_FALSE(view->flagsSeen[0] & GTreeEntry::kMoved);
}

TEST_F(UpdateEntryTest, RedrawNowDefersTheWindowOnlyWhenNotAlreadyDeferred)
{
    // The second argument adds 256 to the hint and the third adds 512; with both set, as further
    // down, the hint is 256 + 512 = 768.
    informer->updateEntry(topEntry, true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"top:256", "top:256"}));
    EXPECT_EQ(view->deferred, (std::vector<bool>{true}));
    EXPECT_FALSE(window->isUpdateDeferred());
    // Ending the deferral leads to exactly one redraw. The counter is not reset, so the 1 expected
    // at the end of the test means that the second update added none.
    EXPECT_EQ(window->redraws, 1);
    // Already deferred: it stays so and is not redrawn at once.
    window->setUpdateDeferred(true);
    log.clear();
    informer->updateEntry(topEntry, true, true);
    EXPECT_EQ(log, (std::vector<std::string>{"top:768", "top:768"}));
    EXPECT_TRUE(window->isUpdateDeferred());
    EXPECT_EQ(window->redraws, 1);
}

TEST_F(UpdateEntryTest, SelectionFromTheViewers)
{
    ASSERT_TRUE(tree->setExpanded(topEntry, true));
    GTreeEntry* a = topEntry->getFirstChild();
    GTreeEntry* b = a->getNextSibling();
    // Made by name alone, so it has no data object; the object queries below depend on that.
    GTreeEntry* named = tree->addEntry(tree->getRoot(), "named");
    view->selection.add(b);
    view->selection.add(named);
    second->selection.add(a);
    second->selection.add(b);
    // Entries, viewer by viewer in tree order, each once.
    CmLinkedList entries;
    EXPECT_TRUE(informer->getSelection(entries, false, nullptr));
    ASSERT_EQ(entries.getCount(), 3);
    EXPECT_EQ(entries.at(0), b);
    EXPECT_EQ(entries.at(1), named);
    // a precedes b in the tree but comes last here, because only the second viewer selected it.
    // That viewer's b is dropped as already listed.
    EXPECT_EQ(entries.at(2), a);
    // The result tells whether anything was added, not whether a selection exists: the list
    // already holds all three.
    EXPECT_FALSE(informer->getSelection(entries, false, nullptr)); // nothing new
    CmLinkedList viaTree;
    EXPECT_TRUE(tree->getSelection(viaTree));
    EXPECT_EQ(viaTree.getCount(), 3);
    // Data objects: an entry without one is left out; one viewer only when given.
    CmLinkedList objects;
    EXPECT_TRUE(informer->getSelection(objects, true, view));
    ASSERT_EQ(objects.getCount(), 1);
    EXPECT_EQ(objects.at(0), b->getDataObject());
    // Appends to the same list: b's object is already in it, named has none, and a's object makes
    // the count 2.
    EXPECT_TRUE(informer->getSelection(objects, true, nullptr));
    EXPECT_EQ(objects.getCount(), 2);
    view->selection.removeAll();
    second->selection.removeAll();
    CmLinkedList empty;
    EXPECT_FALSE(informer->getSelection(empty, true, nullptr));
}

TEST(GTreeInformerTest, DetachingCollapsesFetchedFoldersOnly)
{
    Models models;
    GModel* top = models.make("top");
    auto* tree = new GTree("root");
    auto* informer = new CountingInformer(tree);
    informer->children[top] = {models.make("x")};
    GTreeEntry* topEntry = tree->insertEntry(tree->getRoot(), top, nullptr);
    GTreeEntry* named = tree->addEntry(tree->getRoot(), "named");
    // This child was added by hand and not fetched through the informer, so it must outlive the
    // detaching, unlike x below top.
    tree->addEntry(named, "child");
    tree->setExpanded(named, true);
    tree->setExpanded(topEntry, true);
    informer->release();
    EXPECT_FALSE(topEntry->hasChildren());
    EXPECT_FALSE(topEntry->hasFlag(GTreeEntry::kExpanded));
    EXPECT_TRUE(named->hasChildren());
    EXPECT_TRUE(named->hasFlag(GTreeEntry::kExpanded));
    tree->release();
}

TEST(GTreeInformerTest, AppearanceDefaults)
{
    GTreeInformer informer;
    UScheme* scheme = UScheme::getCurrentScheme();
    UScheme fallback;
    // There may be no current scheme; the expected values then come from a default-built one.
    UScheme& s = scheme ? *scheme : fallback;
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorSelection), s.getColor(26));
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorExpander), UColor(1));
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorDropTarget), UColor(9));
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorFolderIcon), UColor(24));
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorLines), UColor(7));
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorColumnSeparator), UColor(0));
    EXPECT_EQ(informer.getColor(GTreeInformer::kColorHighlightedTitle), s.getColor(27));
    const UColor& focus = informer.getColor(GTreeInformer::kColorFocusFrame);
    // The frame takes scheme colour 20 unless that equals the selection colour, 26. It would not
    // stand out there, so colour 12 replaces it.
    EXPECT_TRUE(focus == (s.getColor(20) == s.getColor(26) ? UColor(12) : s.getColor(20)));
    EXPECT_EQ(informer.getClosedFolderIcon(), nullptr);
    EXPECT_EQ(informer.getOpenFolderIcon(), nullptr);
    FShared closed;
    informer.setFolderIcons(&closed, nullptr);
    EXPECT_EQ(informer.getOpenFolderIcon(), &closed); // the closed one stands in
    EXPECT_EQ(informer.getBackgroundBrush().getColor(), s.getBrush(24).getColor());

    // The title font: the scheme's font 9, in colour 8 while highlighted.
    UFont own;
    own.setColor(UColor(3));
    informer.setFont(new UFont(own));
    // The switch is static, so it is not tied to this informer. It has to be turned off again
    // below, or later tests in the process would see it on.
    GTreeInformer::setHighlightText(true);
    EXPECT_EQ(informer.getFont().getColor(), informer.getColor(GTreeInformer::kColorHighlightedTitle));
    GTreeInformer::setHighlightText(false);
    // Highlighting did not overwrite the font that was set: its own colour 3 is back once the
    // switch is off.
    EXPECT_EQ(informer.getFont().getColor(), UColor(3));
    // Also takes the icon out of the informer. closed is declared later and so destroyed first,
    // and the informer would otherwise still refer to it.
    informer.resetAppearance();
    EXPECT_EQ(informer.getFont().getColor(), s.getFont(9).getColor());
    EXPECT_EQ(informer.getClosedFolderIcon(), nullptr);
}

}} // namespace
} // namespace lumetra
