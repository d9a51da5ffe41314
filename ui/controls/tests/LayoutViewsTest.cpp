// Rows and columns, racks and slot columns, expandable views and expansion boxes, the
// multi-pane and the text view, in a window of the headless window server with scripted
// clicks and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/containers/CmBitSet.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/misc/UConverter.h"
#include "persistence/files/UTextFilter.h"
#include "foundation/text/CmString.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/USkinTemplates.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The view starts at the origin with just a size, so any other position seen later in a test was
// given by the layout.
UView* box(int32_t w, int32_t h, const char* name = nullptr) { return new UView(URect(0, 0, w, h), name); }

// Lists the child frames in child order, hidden children included, so that one comparison checks
// both order and placement.
std::vector<URect> framesOf(const UView* view)
{
    std::vector<UView*> children;
    view->getChildren(children);
    std::vector<URect> out;
    for (UView* child : children)
        out.push_back(child->getFrame());
    return out;
}

// --- Rows and columns --------------------------------------------------------------------------

class RowsAndColumns : public GestureTest {};

TEST_F(RowsAndColumns, AStackPlacesChildrenByMarginsAndSpacingAndFitsAround)
{
    auto* row = place(new URowColumn(URect(5, 5, 6, 6), URowColumn::kRow));
    // The arguments are the margin left and right, the margin above and below, the gap between
    // columns and the gap between rows. For the row that gives 4 + 10 + 3 + 20 + 4 = 41 wide and 2
    // + 12 + 2 = 16 high.
    row->setMargins(4, 2, 3, 0);
    row->addChild(box(10, 8));
    row->addChild(box(20, 12));
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(4, 2, 14, 10), URect(17, 2, 37, 14)}));
    EXPECT_EQ(row->getFrame(), URect(5, 5, 5 + 41, 5 + 16));

    auto* column = place(new URowColumn(URect(100, 5, 101, 6), URowColumn::kColumn));
    // Here the vertical gap counts: the second child starts at 2 + 8 + 3 = 13, and the column is 2
    // + 8 + 3 + 12 + 2 = 27 high and 4 + 20 + 4 = 28 wide.
    column->setMargins(4, 2, 0, 3);
    column->addChild(box(10, 8));
    column->addChild(box(20, 12));
    EXPECT_EQ(framesOf(column), (std::vector<URect>{URect(4, 2, 14, 10), URect(4, 13, 24, 25)}));
    EXPECT_EQ(column->getFrame(), URect(100, 5, 100 + 28, 5 + 27));

    // Inserting: at 0 first, at or past the last position last.
    auto* first = box(5, 5, "first");
    auto* last = box(6, 6, "last");
    row->insertChild(first, 0);
    // The row has three children by now, so position 7 lies well past the end and must act as an
    // append.
    row->insertChild(last, 7);
    EXPECT_EQ(row->getFirstChild(), first);
    EXPECT_EQ(row->getLastChild(), last);
    auto* middle = box(7, 7, "middle");
    row->insertChild(middle, 1);
    EXPECT_EQ(row->getChildAfter(first), middle);

    // Emptied: the margins alone; never filled: the frame stays.
    std::vector<UView*> children;
    // The children are copied into a vector first, because removing them while walking the view's
    // own list would change that list under the loop.
    column->getChildren(children);
    for (UView* child : children) {
        column->removeChild(child);
        child->release();
    }
    // An emptied column is 4 wide and 2 high: each margin counts once here, whereas a filled
    // column has it on both sides.
    EXPECT_EQ(column->getFrame(), URect(100, 5, 104, 7));
    auto* never = place(new URowColumn(URect(0, 100, 50, 150), URowColumn::kRow));
    never->setMargins(4, 4, 4, 4);
    EXPECT_EQ(never->getFrame(), URect(0, 100, 50, 150));
}

TEST_F(RowsAndColumns, HiddenChildrenStackTooAndStyle8KeepsChildrenWhenTheRowResizes)
{
    // The row starts 1 by 1 and must grow to 30 by 10, so a child that followed its parent's size
    // would visibly change width.
    auto* row = place(new URowColumn(URect(0, 0, 1, 1), URowColumn::kRow | URowColumn::kNoAutoSize));
    auto* hidden = box(10, 10);
    hidden->hide();
    auto* stretchy = box(20, 10);
    // Attached to both left and right, this child would be stretched by the row's growth if the
    // resize were passed on to the children.
    stretchy->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop));
    row->addChild(hidden);
    row->addChild(stretchy);
    // The hidden child keeps its place; the attached child is not stretched by the row's own
    // resize.
    EXPECT_EQ(framesOf(row), (std::vector<URect>{URect(0, 0, 10, 10), URect(10, 0, 30, 10)}));
    EXPECT_EQ(row->getFrame(), URect(0, 0, 30, 10));
    // The flag is raised just for the row's own resize. If it stayed set, later resizes from
    // outside would no longer reach the attached children.
    EXPECT_FALSE(row->getFlags() & UView::kNoChildResize); // restored after the resize
}

TEST_F(RowsAndColumns, ANestedRowReflowsItsColumnWhenItGrows)
{
    auto* column = place(new URowColumn(URect(0, 0, 1, 1), URowColumn::kColumn));
    auto* row = new URowColumn(URect(0, 0, 1, 1), URowColumn::kRow);
    // The row joins the column while still empty, so the column first lays itself out around a row
    // without content.
    column->addChild(row);
    column->addChild(box(30, 10));
    // Filling the inner row makes it 40 by 20. The column has to notice this by itself, move the
    // second child down to y = 20 and become 40 wide and 20 + 10 = 30 high.
    row->addChild(box(40, 20));
    EXPECT_EQ(framesOf(column), (std::vector<URect>{URect(0, 0, 40, 20), URect(0, 20, 30, 30)}));
    EXPECT_EQ(column->getFrame(), URect(0, 0, 40, 30));
}

TEST_F(RowsAndColumns, AWrappingViewFillsRowsHidesWhatDoesNotFitAndRelaysOnlyOnANewSize)
{
    auto* wrap = place(new URowColumn(URect(0, 0, 100, 40), URowColumn::kWordWrap | URowColumn::kClip));
    // While suspended, adding children triggers no layout; the explicit layout() after resuming
    // then places the six in one pass.
    wrap->setLayoutSuspended(true);
    std::vector<UView*> kids;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(box(40, 20));
        wrap->addChild(kids.back());
    }
    wrap->setLayoutSuspended(false);
    wrap->layout();
    // Two per row; rows 20 high; the third row passes the height and hides.
    const std::vector<URect> placed{URect(0, 0, 40, 20),   URect(40, 0, 80, 20),   URect(0, 20, 40, 40),
                                    URect(40, 20, 80, 40), URect(0, 40, 40, 60),   URect(40, 40, 80, 60)};
    // Hidden children still receive frames: two of 40 fit in the width of 100, a third would need
    // 120, and the last row ends at 60, beyond the height of 40.
    EXPECT_EQ(framesOf(wrap), placed);
    EXPECT_EQ(wrap->getFrame(), URect(0, 0, 100, 40)); // its own size stays
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((kids[size_t(i)]->getFlags() & UView::kVisible) != 0, i < 4) << i;

    // Growing shows the third row again.
    wrap->setFrame(URect(0, 0, 100, 60), true);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(kids[size_t(i)]->getFlags() & UView::kVisible) << i;
    // A move keeps the size: no layout (a child moved by hand stays).
    kids[0]->setFrame(URect(3, 3, 43, 23), false);
    // The frame moves by 10 in both directions but stays 100 by 60. The child displaced just
    // before serves as a marker, since a new layout would put it back at the origin.
    wrap->setFrame(URect(10, 10, 110, 70), true);
    EXPECT_EQ(kids[0]->getFrame(), URect(3, 3, 43, 23));
    // One pixel narrower than two children and margins: one per row.
    wrap->setMargins(2, 0, 0, 0);
    // Changing the margins lays the view out at once, with no call to layout(). The margin of 2 on
    // both sides leaves 100 - 4 = 96 of the width for children.
    EXPECT_EQ(kids[1]->getFrame(), URect(42, 0, 82, 20)); // 42 + 40 = 82 <= 96
    wrap->setFrame(URect(10, 10, 10 + 86, 70), true);     // 42 + 40 = 82 = 86 - 4: still fits
    EXPECT_EQ(kids[1]->getFrame(), URect(42, 0, 82, 20));
    wrap->setFrame(URect(10, 10, 10 + 85, 70), true);     // 42 + 40 > 81
    // At 85 wide the limit is 81, one less than the 82 the second child needs, so it wraps to the
    // left margin of the next row.
    EXPECT_EQ(kids[1]->getFrame(), URect(2, 20, 42, 40));
}

TEST_F(RowsAndColumns, WrappingColumnsGoRightByTheFirstChildsWidth)
{
    // With the row style, wrapping fills downwards first and then starts a new column to the
    // right.
    auto* wrap = place(new URowColumn(URect(0, 0, 50, 50), URowColumn::kRow | URowColumn::kWordWrap | URowColumn::kClip));
    wrap->setMargins(0, 0, 5, 0);
    std::vector<UView*> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(box(20, 20));
        wrap->addChild(kids.back());
    }
    // Two children of 20 fit in the height of 50 and a third would need 60. The next column starts
    // at 20 + 5 = 25 and the one after at 50, where a child ends at 70, past the width of 50, and
    // is hidden.
    EXPECT_EQ(framesOf(wrap), (std::vector<URect>{URect(0, 0, 20, 20), URect(0, 20, 20, 40), URect(25, 0, 45, 20),
                                                   URect(25, 20, 45, 40), URect(50, 0, 70, 20)}));
    EXPECT_FALSE(kids[4]->getFlags() & UView::kVisible);
    EXPECT_TRUE(kids[3]->getFlags() & UView::kVisible);
}

// A provider over a row of slots, each in use or not.
class Slots : public USlotProvider {
public:
    // The slots start out empty; a test marks them as used by writing to the vector, and the
    // column sees the change when it next asks.
    explicit Slots(int32_t n) : used(size_t(n), false) {}
    int32_t countSlots(int32_t) override { return int32_t(used.size()); }
    // The index is not checked, so callers must keep it within 0 and countSlots() - 1.
    bool isSlotEmpty(int32_t index, int32_t) override { return !used[size_t(index)]; }
    UView* createSlotView(int32_t index, int32_t) override
    {
        // The view carries its slot index as its name, which lets namesOf tell which slots a
        // column shows. The fixed height of 10 turns the column's height into a count of slots.
        return new UView(URect(0, 0, 60, 10), std::to_string(index).c_str());
    }
    std::vector<bool> used;
};

// Joins the child names in child order without a separator, so the result is unambiguous while the
// names are single digits.
std::string namesOf(const UView* view)
{
    std::vector<UView*> children;
    view->getChildren(children);
    std::string out;
    for (UView* child : children)
        out += child->getName().text();
    return out;
}

TEST_F(RowsAndColumns, ASlotColumnShowsTheSlotsInUseAndOneEmptySlot)
{
    Slots slots(8);
    // The highest used slot is 3, so slots 0 to 4 are shown: the unused 1 and 2 in between keep
    // their place, and 4 is the empty one offered at the end.
    slots.used[0] = slots.used[3] = true;
    auto* holder = place(new UView(URect(0, 0, 10, 10), "holder"));
    auto* column = new USlotColumn(URect(0, 0, 1, 1), USlotColumn::kInsertSlots, &slots);
    holder->addChild(column);
    EXPECT_TRUE(column->isA("URowColumn"));
    EXPECT_EQ(namesOf(column), "01234");
    EXPECT_EQ(column->getFrame().getHeight(), 50);

    slots.used[3] = false;
    FMessage update("Update Slot");
    // The message takes the same path as a direct updateSlot(3). With slot 3 free again the
    // highest used slot is 0, so the column shrinks to slots 0 and 1.
    update.setInt("Index", 3);
    EXPECT_TRUE(column->handleMessage(&update));
    EXPECT_EQ(namesOf(column), "01");
    EXPECT_EQ(holder->getFrame(), URect(0, 0, 60, 20)); // the parent takes the column's size

    // The used slot lies beyond the slots shown so far, so the update has to create the views up
    // to 6 and the empty slot 7 after it.
    slots.used[6] = true;
    EXPECT_TRUE(column->updateSlot(6));
    EXPECT_EQ(namesOf(column), "01234567");
    // Filling the last slot adds no slot after it; indices outside answer false.
    slots.used[7] = true;
    EXPECT_TRUE(column->updateSlot(7));
    EXPECT_EQ(namesOf(column), "01234567");
    // With eight slots the valid indices are 0 to 7, so 8 is the first one past the end.
    EXPECT_FALSE(column->updateSlot(8));
    EXPECT_FALSE(column->updateSlot(-1));

    // Nothing in use: slot 0 alone; everything in use: every slot.
    Slots none(3), all(3);
    all.used.assign(3, true);
    // Both columns fill themselves in their constructors, without a parent or window, so their
    // children can be read straight away.
    USlotColumn empty(URect(), 0, &none), full(URect(), 0, &all);
    EXPECT_EQ(namesOf(&empty), "0");
    EXPECT_EQ(namesOf(&full), "012");
}

// --- Expandable views ------------------------------------------------------------------------

// Builds the templates as views of the heights in the table.
std::map<std::string, int32_t>& templateHeights()
{
    // The table lives outside the fixture because the template builder is a free function with no
    // access to the test object. The Expandables constructor sets its content again for each test.
    static std::map<std::string, int32_t> heights;
    return heights;
}
// Counts the successful builds since the fixture was set up, which shows whether an expansion
// built new content or left the existing content alone.
int templatesBuilt = 0;

// A name that is not in the table yields null, which is how the tests provoke a failed expansion;
// such a call is not counted. The name itself must not be null, since the lookup turns it into a
// std::string.
UView* buildTemplate(const char* name, UDescriptionClient*)
{
    const auto at = templateHeights().find(name);
    if (at == templateHeights().end())
        return nullptr;
    ++templatesBuilt;
    // The content is just 50 wide, narrower than the views in these tests, so a content frame 200
    // wide proves that the expandable view stretched it.
    return new URowColumn(URect(0, 0, 50, at->second), URowColumn::kColumn);
}

// Makes a 24-bit picture of one colour. The caller owns the returned reference and has to release
// it.
UDIBitmap* filled(int w, int h, uint32_t rgb)
{
    auto* bitmap = new UDIBitmap(UPoint(w, h), 24);
    bitmap->fillColor(UColor(rgb));
    return bitmap;
}

// Stands in for a content client and records what an expandable view does to it. The count goes up
// on retain and down on release but the object never deletes itself, so it can live on the stack,
// provided it outlives the views that hold it.
class Client : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
    void retain() override { ++count; }
    void release() override { --count; }
    bool handleMessage(FMessage* message) override
    {
        // A collapsing view names itself as "Parent", so the recorded list shows both how often a
        // reset was sent and by which view.
        if (message->is("Reset State"))
            resets.push_back(message->getObject("Parent"));
        return true;
    }
    int count = 0;
    std::vector<CmObject*> resets;
};

class Expandables : public GestureTest {
protected:
    // Installs a template builder and a picture lookup that expandable views use when they are
    // built and expanded. They are global settings, so views must be created after this and the
    // destructor has to undo both.
    Expandables()
    {
        setSkinTemplateBuilder(&buildTemplate);
        templateHeights() = {{"Body", 100}, {"Small", 40}};
        templatesBuilt = 0;
        strip = filled(12, 24, 0x808080);
        icon = filled(12, 12, 0x202020);
        bitmaps = {{"bmExpandBitmap", strip}, {"bmExpandIcon", icon}};
        // The lookup below captures nothing and finds the running fixture through this static
        // pointer, so it has to be set before a view asks for a picture.
        current = this;
        setSkinBitmapLookup([](const char* name) -> UBitmap* {
            // The map is searched at the time of the call, so a test can add or erase pictures
            // midway and views built afterwards see the change. A missing name gives null.
            const auto at = current->bitmaps.find(name);
            return at == current->bitmaps.end() ? nullptr : at->second;
        });
    }
    ~Expandables() override
    {
        // The hooks go before the pictures are released; otherwise the lookup could still hand out
        // a bitmap that no longer exists.
        setSkinTemplateBuilder(nullptr);
        setSkinBitmapLookup(nullptr);
        strip->release();
        icon->release();
    }
    // Makes a 200 wide view whose pictures come from the skin. The position (-1, -1) asks for the
    // default place of the switch, at the top near the right edge. The view belongs to the caller
    // until it is placed or added.
    UExpandableView* make(const char* templateName, Client* client = nullptr, int32_t height = 30)
    {
        auto* view = new UExpandableView(URect(0, 0, 200, height), 0, nullptr, nullptr, nullptr, UPoint(-1, -1));
        view->setContentTemplate(templateName, client);
        return view;
    }
    // A click on the view's header switch with modifier keys held.
    void clickSwitch(UExpandableView* view, std::vector<uint8_t> keys = {})
    {
        // The keys go down before the click and come up after run() has delivered it, so the
        // handler finds them held.
        for (uint8_t key : keys)
            host.keyDown(key);
        host.hold(400).click(global(view->getSwitch(), 3, 3));
        run();
        for (uint8_t key : keys)
            host.keyUp(key);
        run();
    }

    UDIBitmap* strip = nullptr;
    UDIBitmap* icon = nullptr;
    std::map<std::string, UBitmap*> bitmaps;
    // Points at the fixture of the running test; the picture lookup reads its map through this.
    static Expandables* current;
};
Expandables* Expandables::current = nullptr;

TEST_F(Expandables, ExpandingAddsTheContentBelowTheHeaderAndCollapsingDropsIt)
{
    Client client;
    auto* view = place(make("Body", &client));
    view->setFrame(URect(10, 10, 210, 40), false);
    // Setting the template takes one hold on the client, before any content is built.
    EXPECT_EQ(client.count, 1);
    ASSERT_NE(view->getSwitch(), nullptr);
    // At the top, 8 in from the right edge; the switch keeps one picture of its strip.
    EXPECT_EQ(view->getSwitch()->getFrame().left, 200 - 12 - 8);
    EXPECT_EQ(view->getSwitch()->getFrame().right, 200 - 8);
    EXPECT_EQ(view->getSwitch()->getFrame().top, 0);
    EXPECT_EQ(view->getSwitch()->getTag(), UExpandableView::kSwitchTag);

    EXPECT_TRUE(view->setExpanded(true));
    // The header of 30 plus the content of 100 gives 130, so the bottom edge moves from 40 to 140
    // while the top stays.
    EXPECT_EQ(view->getFrame(), URect(10, 10, 210, 140));
    ASSERT_NE(view->getContent(), nullptr);
    // The content starts right below the header, at 30, and takes the view's full width of 200.
    EXPECT_EQ(view->getContent()->getFrame(), URect(0, 30, 200, 130));
    EXPECT_EQ(view->getLastChild(), view->getSwitch()); // the switch stays in front
    EXPECT_EQ(view->getSwitch()->getIntValue(), 1);
    EXPECT_TRUE(view->setExpanded(true)); // no change, no second build
    EXPECT_EQ(templatesBuilt, 1);

    // The content grows by 20 through its parent: so does the view.
    UView* content = view->getContent();
    // The resize goes through the parent so that the view learns of it. The content is now 120
    // high and the view 30 + 120 = 150, ending at 160.
    view->setChildFrame(content, URect(0, 30, 200, 150), true);
    EXPECT_EQ(view->getFrame(), URect(10, 10, 210, 160));

    EXPECT_TRUE(view->setExpanded(false));
    // Collapsing returns to the header height of 30 even though the content had grown since it was
    // added.
    EXPECT_EQ(view->getFrame(), URect(10, 10, 210, 40));
    EXPECT_EQ(view->getContent(), nullptr);
    // Exactly one reset was sent, with this view as its parent; the repeated collapse below must
    // not send another.
    EXPECT_EQ(client.resets, (std::vector<CmObject*>{view}));
    EXPECT_EQ(view->getSwitch()->getIntValue(), 0);
    EXPECT_TRUE(view->setExpanded(false)); // already collapsed: nothing changes
    EXPECT_TRUE(client.resets.size() == 1u);
    // Built anew on the next expansion.
    EXPECT_TRUE(view->setExpanded(true));
    EXPECT_EQ(templatesBuilt, 2);
    // The height is 30 + 100 again and not the 150 reached earlier: the new content has the
    // template's size, and the growth of the old one is forgotten.
    EXPECT_EQ(view->getFrame().getHeight(), 130);
    window->removeChild(view);
    view->release();
    // The release destroys the view, which gives up its hold on the client.
    EXPECT_EQ(client.count, 0);
}

TEST_F(Expandables, TheSwitchOpensAndClosesAndComesBackWhenTheTemplateIsMissing)
{
    auto* view = place(make("Body"));
    // The name is missing from the table, so the builder returns null and the expansion has to
    // fail.
    auto* broken = place(make("Nowhere"));
    // The second view moves down to y = 200, clear of the first, which reaches down to 130 once it
    // is open and would otherwise cover the switch to be clicked.
    broken->setFrame(URect(0, 200, 200, 230), false);
    run();
    clickSwitch(view);
    EXPECT_TRUE(view->isExpanded());
    clickSwitch(view);
    EXPECT_FALSE(view->isExpanded());
    clickSwitch(broken);
    EXPECT_FALSE(broken->isExpanded());
    // The click itself turns the switch on, so after the failed expansion the view has to set it
    // back to match its collapsed state.
    EXPECT_EQ(broken->getSwitch()->getIntValue(), 0);
    EXPECT_EQ(broken->getFrame().getHeight(), 30);
    // A view without a template never expands; collapsing a view without content fails.
    UExpandableView bare(URect(0, 0, 100, 20), 0, nullptr, nullptr, nullptr, UPoint(-1, -1));
    EXPECT_FALSE(bare.setExpanded(true));
    // The view is collapsed already, so asking for that state succeeds even without a template or
    // content.
    EXPECT_TRUE(bare.setExpanded(false));
    // The first template given stays.
    view->setContentTemplate("Small", nullptr);
    EXPECT_STREQ(view->getTemplateName().text(), "Body");
}

TEST_F(Expandables, TheSkinsDefaultSwitchNeedsBothPicturesAndTheTitleLabelSitsLeft)
{
    // Null for both pictures means that the skin's are used, and an explicit position replaces the
    // default place at the right edge.
    UExpandableView both(URect(0, 0, 100, 20), UExpandableView::kTitle, "Inserts", nullptr, nullptr, UPoint(4, 2));
    ASSERT_NE(both.getSwitch(), nullptr);
    EXPECT_EQ(both.getSwitch()->getFrame().left, 4);
    EXPECT_EQ(both.getSwitch()->getFrame().top, 2);
    EXPECT_EQ(both.getSwitch()->getIcon(), strip);
    EXPECT_EQ(both.getSwitch()->getOverlay(), icon);
    EXPECT_STREQ(both.getFirstChild()->getName().text(), "Inserts");
    EXPECT_TRUE(both.getFirstChild()->isA("ULabel"));
    // One picture is given and the other is null. The skin's icon is available but does not fill
    // the gap, so there is no switch at all.
    UExpandableView onlyOne(URect(0, 0, 100, 20), 0, nullptr, strip, nullptr, UPoint(-1, -1));
    EXPECT_EQ(onlyOne.getSwitch(), nullptr);
    // With one of the skin's two pictures gone, the default switch is not made either.
    bitmaps.erase("bmExpandIcon");
    UExpandableView noSkin(URect(0, 0, 100, 20), 0, nullptr, nullptr, nullptr, UPoint(-1, -1));
    EXPECT_EQ(noSkin.getSwitch(), nullptr);
}

TEST_F(Expandables, TheBackgroundPictureRepeatsDownBelowItsHeadAndAFrameGoesAround)
{
    UDIBitmap* head = filled(200, 10, 0x3060C0);
    UDIBitmap* repeat = filled(200, 4, 0xC06030);
    bitmaps["bmExpandViewBack"] = head;
    bitmaps["bmExpandViewBackR"] = repeat;
    // The height of 19 is chosen to fit: 10 rows of head, two repeats of 4 and the frame's last
    // row. The pictures are 200 wide, so they cover the view's width of 100.
    auto* view = place(new UExpandableView(URect(10, 10, 110, 29), 0, nullptr, nullptr, nullptr, UPoint(-1, -1)));
    run();
    // Rows 1 .. 9 from the head, 10 .. 17 two whole copies, 18 the frame; columns 0 and 99
    // the frame in named colour 0.
    EXPECT_EQ(shownAt(view, 5, 1), 0x3060C0u);
    EXPECT_EQ(shownAt(view, 5, 9), 0x3060C0u);
    EXPECT_EQ(shownAt(view, 5, 10), 0xC06030u);
    EXPECT_EQ(shownAt(view, 5, 17), 0xC06030u);
    // One point on each side of the frame: left, right, top and bottom.
    for (auto [x, y] : {std::pair{0, 5}, {99, 5}, {50, 0}, {50, 18}})
        EXPECT_EQ(shownAt(view, x, y), 0x000000u) << x << "," << y;
    // The switch, from the skin's pictures, is drawn over the background.
    EXPECT_NE(shownAt(view, 100 - 8 - 6, 3), 0x3060C0u);
    // Only one of the two: no picture, the frame alone.
    bitmaps.erase("bmExpandViewBackR");
    auto* plain = place(new UExpandableView(URect(120, 10, 220, 29), 0, nullptr, nullptr, nullptr, UPoint(-1, -1)));
    run();
    EXPECT_NE(shownAt(plain, 5, 1), 0x3060C0u);
    EXPECT_EQ(shownAt(plain, 0, 5), 0x000000u);
    // The map is emptied before the two pictures are released, so the lookup cannot return a
    // pointer to a bitmap that is gone.
    bitmaps.clear();
    head->release();
    repeat->release();
}

TEST_F(Expandables, InARackAPlainClickOpensOneOptionAllAndCommandOnlyTheOneClicked)
{
    auto* rack = place(new URackView(URect(0, 0, 1, 1)));
    std::vector<UExpandableView*> views;
    for (int i = 0; i < 3; ++i) {
        // The third view gets the lower template, so its height when open differs from that of the
        // others.
        views.push_back(make(i == 2 ? "Small" : "Body"));
        rack->addChild(views.back());
    }
    // A subclass does not join the list.
    class Special : public UExpandableView {
    public:
        using UExpandableView::UExpandableView;
        // Answering to its own name alone makes the view a different exact type, though it still
        // is an expandable view by inheritance. The rack stacks it like any child but leaves it
        // out of its list, which stays at three.
        bool isTypeOf(const char* name) const override { return std::string(name) == "Special"; }
    };
    auto* special = new Special(URect(0, 0, 200, 30), 0, nullptr, nullptr, nullptr, UPoint(-1, -1));
    rack->addChild(special);
    EXPECT_EQ(rack->getExpandables().size(), 3u);
    run();
    // Gives one digit per view in rack order, 1 for expanded, so "001" means that just the third
    // is open.
    auto open = [&] {
        std::string out;
        for (UExpandableView* v : views)
            out += v->isExpanded() ? '1' : '0';
        return out;
    };
    views[0]->setExpanded(true);
    views[1]->setExpanded(true);
    clickSwitch(views[2]); // plain: this one, the others close
    EXPECT_EQ(open(), "001");
    // Two closed headers put the third view at 30 + 30 = 60, and its own 30 + 40 = 70 end it at
    // 130.
    EXPECT_EQ(views[2]->getFrame(), URect(0, 60, 200, 130)); // the column stacks anew
    clickSwitch(views[2]); // plain on an open one: only it closes
    EXPECT_EQ(open(), "000");
    // The clicked view was closed, so its new state is open, and with Option held the whole list
    // takes that state. Clicking an open view the same way closes them all.
    clickSwitch(views[1], {ui::kKeyOption});
    EXPECT_EQ(open(), "111");
    // The other two stay open; without the key this click would have closed them as well.
    clickSwitch(views[0], {ui::kKeyCommand});
    EXPECT_EQ(open(), "011");
    clickSwitch(views[0], {ui::kKeyCommand, ui::kKeyOption}); // Command wins
    EXPECT_EQ(open(), "111");
    clickSwitch(views[0], {ui::kKeyOption});
    EXPECT_EQ(open(), "000");
    for (UExpandableView* v : views)
        EXPECT_EQ(v->getSwitch()->getIntValue(), v->isExpanded() ? 1 : 0);

    CmBitSet states;
    views[1]->setExpanded(true);
    // Bit i stands for the i-th view in the rack's list and is set when that view is expanded.
    rack->getExpansionStates(states);
    EXPECT_FALSE(states.test(0));
    EXPECT_TRUE(states.test(1));
    EXPECT_FALSE(states.test(2));
    CmBitSet wanted;
    wanted.set(0);
    wanted.set(2);
    // The whole pattern is applied in both directions: views 0 and 2 open, and view 1, whose bit
    // is clear, closes.
    rack->setExpansionStates(wanted);
    EXPECT_EQ(open(), "101");
    // With false this closes the given view and leaves the others as they are, so view 2 stays
    // open.
    rack->expandOnly(views[0], false);
    EXPECT_EQ(open(), "001");

    // A view that leaves the rack leaves its list: the rack no longer reaches it.
    rack->removeChild(views[1]);
    views[1]->release();
    // The test's own list must drop the pointer too, because open() reads through each entry and
    // the view has just been released.
    views.erase(views.begin() + 1);
    EXPECT_EQ(rack->getExpandables().size(), 2u);
    rack->expandAll(true);
    EXPECT_EQ(open(), "11");
}

TEST_F(Expandables, AFailedExpansionInARackSetsTheSwitchBack)
{
    auto* rack = place(new URackView(URect(0, 0, 1, 1)));
    auto* good = make("Body");
    auto* broken = make("Nowhere");
    rack->addChild(good);
    rack->addChild(broken);
    run();
    // One view is open beforehand, which shows whether the failed expansion of the other still has
    // an effect on the rest of the rack.
    good->setExpanded(true);
    clickSwitch(broken);
    EXPECT_FALSE(broken->isExpanded());
    EXPECT_EQ(broken->getSwitch()->getIntValue(), 0);
    EXPECT_FALSE(good->isExpanded()); // the plain click still closed the others
    // The state asked for by the click, expanded, goes to the whole list, so the good view opens
    // although the clicked one cannot.
    clickSwitch(broken, {ui::kKeyOption});
    EXPECT_TRUE(good->isExpanded());
    EXPECT_EQ(broken->getSwitch()->getIntValue(), 0);
}

TEST_F(Expandables, ExpansionBoxesShowPlusAtTheMinimumAndTheirStyleDecidesTheMode)
{
    // The value runs from 0 to 1 and is shared by the boxes below. It lives on the stack, so boxes
    // placed in the window have to be removed and released before the test ends.
    UIntValue value(0, 1);
    UExpansionBox plain(URect(0, 0, 11, 11), &value, UExpansionBox::kOpaque);
    EXPECT_EQ(plain.getMode(), 0x201);
    EXPECT_FALSE(plain.showsMinus());
    value.setValue(1);
    EXPECT_TRUE(plain.showsMinus());
    UExpansionBox plus(URect(0, 0, 11, 11), &value, UExpansionBox::kOpaque | UExpansionBox::kAlwaysPlus);
    UExpansionBox minus(URect(0, 0, 11, 11), &value, UExpansionBox::kAlwaysMinus);
    // The two styles with a fixed sign do not carry the low bit of the mode that the plain box
    // has.
    EXPECT_EQ(plus.getMode(), 0x200);
    EXPECT_EQ(minus.getMode(), 0x200);
    // The value is 1 here, where the plain box shows a minus, so the plus comes from the style
    // alone. The minus box is checked the same way with the value at its minimum.
    EXPECT_FALSE(plus.showsMinus());
    value.setValue(0);
    EXPECT_TRUE(minus.showsMinus());
    EXPECT_EQ(plain.getBackgroundColorValue(), UColor(1));
    EXPECT_EQ(plain.getPenColor(), UColor(0));

    // A transparent box redraws through its window, so that what lies behind it comes first.
    auto* clear = place(new UExpansionBox(URect(30, 10, 41, 21), &value, UExpansionBox::kTransparent));
    run();
    EXPECT_TRUE(clear->update(URect(0, 0, 11, 11)));
    window->removeChild(clear);
    // Out of the window there is nothing to redraw through, so the same call now answers false.
    EXPECT_FALSE(clear->update(URect(0, 0, 11, 11))); // not shown: as any view
    clear->release();

    // Pressing a toggle box flips the value at once.
    auto* shown = place(new UExpansionBox(URect(10, 10, 21, 21), &value, UExpansionBox::kOpaque));
    run();
    host.hold(400).click(global(shown, 5, 5));
    run();
    // The value was 0 before the press, so reading 1 shows that the click went through the box to
    // the shared value.
    EXPECT_EQ(value.getValue(), 1);
    window->removeChild(shown);
    shown->release();
}

// --- Multi-pane ------------------------------------------------------------------------------

class Panes : public GestureTest {
protected:
    // Answers "SetActivePane" by counting.
    class Pane : public UView {
    public:
        // The frame equals the bounds of a 200 by 150 multi-pane with its tabs at the top, which
        // is the size makePanes uses.
        Pane(const char* name, std::vector<std::string>* heard) : UView(URect(11, 30, 189, 139), name), heard_(heard)
        {
            // Attached on all four sides, the pane takes on whatever its multi-pane gains or loses
            // in width and height.
            setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
        }
        bool handleMessage(FMessage* message) override
        {
            if (message && message->is("SetActivePane"))
                heard_->push_back(getName().text());
            return true;
        }

    private:
        // Points to the fixture's list and is not owned. Panes share it, so it keeps the order in
        // which they were told.
        std::vector<std::string>* heard_;
    };
    UMultiPane* makePanes(std::vector<const char*> names, int32_t bottom = 0)
    {
        auto* panes = place(new UMultiPane(URect(20, 20, 220, 170), bottom));
        for (const char* name : names)
            panes->addChild(new Pane(name, &heard));
        run();
        return panes;
    }
    void cycle(UMultiPane* panes, uint32_t modifiers)
    {
        // The focus is set before each key, because a pane change or an earlier view may have left
        // it elsewhere and the key goes to the focused view.
        controller->setFocusView(panes);
        host.hold(100).key(ui::kKeyTab, modifiers);
        run();
    }
    std::vector<std::string> heard;
};

TEST_F(Panes, BoundsTabsAndTheFirstPaneFollowTheLayoutRules)
{
    UScheme& scheme = currentControlScheme();
    // The expected rectangles below are written out as numbers that rest on these two metrics, so
    // another scheme must stop the test here instead of failing further on.
    ASSERT_EQ(scheme.getMetric(14), 3);
    ASSERT_EQ(scheme.getMetric(12), 23);
    UMultiPane* panes = makePanes({"Audio", "MIDI", "Sync"});
    EXPECT_EQ(panes->getBounds(), URect(11, 30, 200 - 11, 150 - 11));
    EXPECT_EQ(panes->getPaneCount(), 3);
    EXPECT_EQ(panes->getActivePane(), 0);
    // Three panes are held but just the shown one is a child view; the others are reached through
    // getPane().
    EXPECT_EQ(panes->getChildCount(), 1);
    EXPECT_STREQ(panes->getFirstChild()->getName().text(), "Audio");
    UDrawPort port(panes);
    port.setFont(scheme.getFont(10));
    // The tabs share one width, taken from the widest name in the tab font plus 18. It is measured
    // here, so the check does not depend on a particular font's widths.
    const int32_t widest = std::max({port.getTextWidth("Audio"), port.getTextWidth("MIDI"), port.getTextWidth("Sync")});
    EXPECT_EQ(panes->getTabWidth(), widest + 18);
    EXPECT_EQ(panes->getTabStrip(), URect(8, 0, 200 - 16, 23));
    EXPECT_EQ(panes->getTabRect(2), URect(8 + 2 * (widest + 18), 0, 8 + 3 * (widest + 18), 23));

    // Built before it joins a window: attaching lays out the tabs and tells the shown pane.
    auto* detached = new UMultiPane(URect(0, 0, 200, 150), 0);
    detached->addChild(new Pane("Early", &heard));
    // Without a window there is no tab layout yet, so the width is still 0.
    EXPECT_EQ(detached->getTabWidth(), 0);
    // Whatever was heard while the pane was added is dropped, so the list afterwards holds just
    // the message caused by attaching.
    heard.clear();
    place(detached);
    EXPECT_GT(detached->getTabWidth(), 18);
    EXPECT_EQ(heard, (std::vector<std::string>{"Early"}));

    auto* below = place(new UMultiPane(URect(0, 0, 200, 150), 1));
    below->addChild(new Pane("One", &heard));
    // With the tabs below, the bounds start at 7 instead of 30 and end at 150 - 11 - 23 = 116,
    // while the sides stay as they were.
    EXPECT_EQ(below->getBounds(), URect(11, 7, 189, 150 - 11 - 23));
    EXPECT_EQ(below->getTabStrip(), URect(8, 150 - 23, 184, 150));
}

TEST_F(Panes, ClicksOnTabHalvesAndCommandTabShowPanes)
{
    UMultiPane* panes = makePanes({"Audio", "MIDI", "Sync"});
    heard.clear();
    const URect second = panes->getTabRect(1);
    // The right half of the second tab, in frame coordinates.
    UPoint p(second.right - 2, 10);
    panes->frameToGlobal(p);
    host.hold(400).click(raster::pt(p.x, p.y));
    run();
    EXPECT_EQ(panes->getActivePane(), 1);
    EXPECT_STREQ(panes->getFirstChild()->getName().text(), "MIDI");
    EXPECT_EQ(heard, (std::vector<std::string>{"MIDI"}));
    // Outside every tab: nothing.
    EXPECT_FALSE(panes->onBorderMouseDown(UPoint(panes->getTabRect(2).right + 1, 10)));
    // The strip is 23 high and its bottom edge is exclusive: 22 is the last row that hits a tab
    // and 23 the first that misses.
    EXPECT_FALSE(panes->onBorderMouseDown(UPoint(panes->getTabRect(0).left, 23)));
    EXPECT_TRUE(panes->onBorderMouseDown(UPoint(panes->getTabRect(0).left, 22)));
    EXPECT_EQ(panes->getActivePane(), 0);
    // A tab's right edge belongs to the next tab.
    EXPECT_TRUE(panes->onBorderMouseDown(UPoint(panes->getTabRect(0).right, 5)));
    EXPECT_EQ(panes->getActivePane(), 1);
    EXPECT_TRUE(panes->onBorderMouseDown(UPoint(panes->getTabRect(0).right - 1, 5)));
    EXPECT_EQ(panes->getActivePane(), 0);

    panes->setActivePane(2);
    // The last pane is shown, so stepping forward wraps around to the first; with Shift the first
    // wraps back to the last.
    cycle(panes, ui::kCommand);
    EXPECT_EQ(panes->getActivePane(), 0);
    cycle(panes, ui::kCommand | ui::kShift);
    EXPECT_EQ(panes->getActivePane(), 2);
    cycle(panes, ui::kCommand | ui::kShift);
    EXPECT_EQ(panes->getActivePane(), 1);
    EXPECT_STREQ(panes->getFirstChild()->getName().text(), "MIDI");
}

TEST_F(Panes, UnnamedPanesCycleButOfferNoTabAndNoPanesMeansNothingToCycle)
{
    UMultiPane* panes = makePanes({nullptr, nullptr});
    EXPECT_EQ(panes->getTabWidth(), 0);
    // The point lies where the first tab would begin, but without names the tabs have no width and
    // nothing can be hit.
    EXPECT_FALSE(panes->onBorderMouseDown(UPoint(8, 5)));
    cycle(panes, ui::kCommand);
    EXPECT_EQ(panes->getActivePane(), 1);
    UMultiPane* none = makePanes({});
    // With no panes the active index is -1, and it has to stay there: stepping on and wrapping
    // around has no valid target.
    EXPECT_EQ(none->getActivePane(), -1);
    cycle(none, ui::kCommand);
    EXPECT_EQ(none->getActivePane(), -1);
    UKeyCode tab;
    tab.virtualKey = UKeyCode::kTab;
    tab.modifiers = UKeyCode::kCommand;
    // The key is passed to the view directly to see its answer: false means that it was not used
    // and may be handled elsewhere.
    EXPECT_FALSE(none->onKeyDown(tab));
}

TEST_F(Panes, RemovingAndIndicesBeyondThePanes)
{
    UMultiPane* panes = makePanes({"A", "B", "C"});
    panes->setActivePane(7);
    // The index is stored as given and not clamped. No pane belongs to it, so none is shown and
    // the view has no child.
    EXPECT_EQ(panes->getActivePane(), 7);
    EXPECT_EQ(panes->getChildCount(), 0);
    panes->setActivePane(2);
    // The pointers are fetched before anything is removed, because each removal shifts the indices
    // of the panes behind it.
    UView* a = panes->getPane(0);
    UView* c = panes->getPane(2);
    // Removing a pane before the shown one keeps it shown, and the index names it still.
    EXPECT_TRUE(panes->removeChild(a));
    EXPECT_EQ(panes->getFirstChild(), c);
    EXPECT_EQ(panes->getPane(panes->getActivePane()), c);
    a->release();
    // Removing the shown pane shows pane 0.
    EXPECT_TRUE(panes->removeChild(c));
    EXPECT_EQ(c->getParent(), nullptr);
    // B is the one pane left and takes over as pane 0.
    EXPECT_EQ(panes->getActivePane(), 0);
    EXPECT_STREQ(panes->getFirstChild()->getName().text(), "B");
    c->release();
    // A pane that is one already, or has a parent, is refused.
    EXPECT_FALSE(panes->addChild(panes->getPane(0)));
    EXPECT_FALSE(panes->addChild(window->getFirstChild()));
}

TEST_F(Panes, HiddenPanesResizeWithTheViewAndFittingAddsEight)
{
    UMultiPane* panes = makePanes({"A", "B"});
    UView* hidden = panes->getPane(1);
    panes->setFrame(URect(20, 20, 260, 200), true);
    // The frame grew from 200 by 150 to 240 by 180. The hidden pane has no place in the view tree
    // but gains the same 40 and 30, so it already fits when it is shown.
    EXPECT_EQ(hidden->getFrame(), URect(11, 30, 189 + 40, 139 + 30));
    EXPECT_EQ(panes->getFirstChild()->getFrame(), hidden->getFrame());

    const URect before = panes->getFrame();
    panes->sizeToChildren(-1, -1);
    // Margins of -1 keep the present distance to the panes, so the frame grows by the fixed 8 and
    // nothing else.
    EXPECT_EQ(panes->getFrame(), URect(before.left, before.top, before.right + 8, before.bottom + 8));
    // Margins 0: the panes' extent plus the frame around the bounds, plus 8.
    const URect start = panes->getFrame(), extent = hidden->getFrame();
    panes->sizeToChildren(0, 0);
    const URect f = panes->getFrame();
    const int32_t aroundW = f.getWidth() - panes->getBounds().getWidth();
    const int32_t aroundH = f.getHeight() - panes->getBounds().getHeight();
    // 22 is the border of 11 on both sides, and 41 is the 30 above the bounds plus the 11 below.
    EXPECT_EQ(aroundW, 22);
    EXPECT_EQ(aroundH, 41);
    // The pane's right and bottom edges are used, not its width and height, so the pane's own
    // offset is part of the sum.
    EXPECT_EQ(f.right, start.left + extent.right + aroundW + 8);
    EXPECT_EQ(f.bottom, start.top + extent.bottom + aroundH + 8);
}

// --- Text view -------------------------------------------------------------------------------

class TextViews : public GestureTest {};

TEST_F(TextViews, TheTextWrapsInsideTheMarginsAndOnlyANewWidthRedraws)
{
    auto* text = place(new UTextView(URect(10, 10, 110, 110), "one two three four five six", 1));
    EXPECT_EQ(text->getMargin(), 4);
    EXPECT_EQ(text->getAlignment(), 1);
    UFont expected = currentControlScheme().getFont(1);
    EXPECT_EQ(text->getFont().size, expected.size);
    EXPECT_EQ(text->getFont().getColor(), UColor(0));
    run();
    // Ink only inside the margins.
    const uint32_t back = shownAt(text, 1, 90);
    bool inkInside = false;
    for (int32_t y = 0; y < 40; ++y) {
        // These are the four columns of margin on either side of the 100 wide view, and they have
        // to stay free of ink.
        for (int32_t x : {0, 1, 2, 3, 96, 97, 98, 99})
            EXPECT_EQ(shownAt(text, x, y), back) << x << "," << y;
        for (int32_t x = 4; x < 20 && !inkInside; ++x)
            inkInside = shownAt(text, x, y) != back;
    }
    EXPECT_TRUE(inkInside);

    // Taller only: no redraw; wider: the lines wrap anew.
    int draws = 0;
    // Counts its background drawing, which happens on each redraw, and then draws as usual. The
    // counter is the test's own variable, so it can be compared before and after a change.
    class Counting : public UTextView {
    public:
        Counting(int* draws) : UTextView(URect(120, 10, 220, 110), "one two three", 1), draws_(draws) {}
        bool drawBackground(const URect& area) override
        {
            ++*draws_;
            return UTextView::drawBackground(area);
        }
        int* draws_;
    };
    auto* counted = place(new Counting(&draws));
    run();
    // The first showing may draw more than once, so the later checks compare with this count and
    // not with a fixed number.
    const int first = draws;
    EXPECT_GE(first, 1);
    // The height goes from 100 to 140 and the width stays, so the line breaks cannot change. The
    // next frame is 130 wide, which does change them.
    counted->setFrame(URect(120, 10, 220, 150), false);
    run();
    EXPECT_EQ(draws, first);
    counted->setFrame(URect(120, 10, 250, 150), false);
    run();
    EXPECT_GT(draws, first);
    // A new font alone does not redraw; an empty text does not redraw on a new width.
    const int before = draws;
    // The font is stored at once, as the size read below shows, but the view waits for another
    // reason to redraw.
    counted->setFont(UFont(0, 20, 0));
    run();
    EXPECT_EQ(draws, before);
    EXPECT_EQ(counted->getFont().size, 20);
    // The text of the view is its name, so this empties it.
    counted->setName("");
    run();
    // The count is taken after the text was emptied, because that change may itself have caused a
    // redraw.
    const int emptied = draws;
    counted->setFrame(URect(120, 10, 200, 150), false);
    run();
    EXPECT_EQ(draws, emptied);
}

TEST_F(TextViews, CopyInTheContextMenuPutsTheTextOnTheClipboard)
{
    // The program's text filter, through which the clipboard's text reaches the system.
    UConverter& converter = UConverter::getConverter();
    // The converter is shared by the whole process, so the filter is added just when another test
    // has not registered it already.
    if (!converter.findFileFilterForClass("CmString", UTextFilter::fileType()))
        converter.addFileFilter(new UTextFilter);
    UClipboard::getClipboard().removeAllItems();
    auto* old = new CmString("old");
    // An item is already there before the copy, so the count of 1 afterwards shows that copying
    // replaces the content and does not add to it.
    UClipboard::getClipboard().addItem(old);
    old->release();
    // The byte 8E is an e with acute accent in Mac Roman. The program's own clipboard must keep it
    // unchanged, while the system's text must carry it as the UTF-8 bytes C3 A9.
    auto* text = place(new UTextView(URect(10, 10, 110, 60), "Caf\x8e au lait", 1));
    UContextMenu menu;
    FMessage build(UContextMenu::kContextMenuMessage);
    EXPECT_FALSE(text->handleMessage(&build)); // no menu attached
    // The message has to bring the menu along; the view adds its items to that object, and without
    // it there is nothing to fill.
    build.setObject("ContextMenu", &menu, 0);
    EXPECT_TRUE(text->handleMessage(&build));
    EXPECT_EQ(offerMessage(text, &build), 2);
    ASSERT_GE(menu.countItems(), 1);
    UMenuItem* item = menu.getMenu()->getItem(0);
    EXPECT_EQ(item->getTitle(), "Copy");
    EXPECT_EQ(item->getTag(), 1);

    FMessage chosen(UController::kMenuCommandMessage);
    // The tag is what ties the command to the item: it is the 1 that the Copy item carried above.
    chosen.setInt("Tag", 1);
    EXPECT_TRUE(text->handleMessage(&chosen));
    UClipboard& clipboard = UClipboard::getClipboard();
    ASSERT_EQ(clipboard.getItemCount(), 1);
    auto* copied = dynamic_cast<CmString*>(clipboard.getItemAs(0, "CmString"));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->text(), "Caf\x8e au lait");
    EXPECT_EQ(host.backend().clipboardText(), "Caf\xc3\xa9 au lait");
    // Through the desktop: a secondary press on the view pops the menu up there; letting go
    // on its first item copies.
    clipboard.removeAllItems();
    run();
    const raster::Point where = global(text, 30, 20);
    // The menu opens at the pressed point, so moving down by half an item's height lands in the
    // middle of its first item. Button 2 stays down during the move and chooses the item when it
    // is let go.
    host.hold(400).press(where, 2).moveTo(raster::pt(where.h + 30, where.v + ui::kMenuItemHeight / 2), 100);
    host.hold(50).release(2);
    run();
    ASSERT_EQ(clipboard.getItemCount(), 1);
    EXPECT_STREQ(static_cast<CmString*>(clipboard.getItemAs(0, "CmString"))->text(), "Caf\x8e au lait");

    FMessage other(UController::kMenuCommandMessage);
    other.setInt("Tag", 2);
    // The view offers one command, so a tag it does not know is left unhandled and answered with
    // false.
    EXPECT_FALSE(text->handleMessage(&other));
    // The clipboard outlives the test, so it is left empty for the next one.
    clipboard.removeAllItems();
}

}} // namespace
} // namespace lumetra::testing
