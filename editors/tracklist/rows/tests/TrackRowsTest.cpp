// The rows of the project window: track controls over a real track view list, their
// background, indentation and menu commands with their undo; the meters' background; the
// audio track's row views; and the overview strip's miniature.

#include "editors/tracklist/tests/TrackViewListFixture.h"

#include "editors/eventframework/MEventController.h"
#include "editors/tracklist/rows/PArrangeOverview.h"
#include "editors/tracklist/rows/PAudioTrackControls.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "editors/tracklist/rows/PTrackControlList.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/misc/FComponentManager.h"
#include "editors/eventframework/MEventImage.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "ui/controls/tests/BoundControl.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/controls/UpdateDeferral.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UContextMenu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using raster::Rgb;

// Reports itself as a folder, so the track list can give rows to the events inside its node. It
// does so once the track also carries kTrackOpen and the list has been rebuilt.
class FolderTrack : public TestTrack {
public:
    using TestTrack::TestTrack;
    bool isFolder() const override { return true; }
};

// A controller with a "record" value and a note of the views it was told to forget.
class NotingController : public MEventController {
public:
    // Answers to "record" and gives null for every other name. The pointer is to a member, so it
    // is good only while the controller lives.
    UValue* findValue(const char* name) override { return std::string(name) == "record" ? &record : nullptr; }
    // Notes the pointer without touching the view, so a test can compare it with the row it
    // expects.
    void forgetView(UView* view) override { forgotten.push_back(view); }
    UIntValue record;
    std::vector<UView*> forgotten;
};

// A bitmap of one colour.
UBitmap* solid(int32_t width, int32_t height, const UColor& colour)
{
    // The caller gets the reference from new and has to release the bitmap. The port is focused
    // before it draws and let go before the bitmap is handed out.
    auto* bitmap = new UBitmap(UPoint(width, height));
    auto* port = new UOffscreen(bitmap);
    port->focus();
    port->setBrush(UBrush(colour));
    port->fillRect(URect(0, 0, width, height));
    port->release();
    return bitmap;
}

// What a named colour or a colour looks like once drawn.
Rgb drawn(const UColor& colour)
{
    // Sends the colour through the same brush, port and bitmap as real drawing, so an expected
    // value has gone through the same conversion as a captured pixel. One pixel is enough for
    // that.
    UBitmap* bitmap = solid(1, 1, colour);
    const Rgb seen = bitmap->getPixels()->color(0, 0);
    bitmap->release();
    return seen;
}

std::vector<std::pair<int32_t, std::string>> itemsOf(UContextMenu& menu)
{
    // Copies tag and title in menu order, so the result can outlive the menu and a comparison also
    // checks the order of the items.
    std::vector<std::pair<int32_t, std::string>> items;
    UMenu* inner = menu.getMenu();
    for (int32_t i = 0; i < inner->countItems(); ++i) {
        UMenuItem* item = inner->getItem(i);
        items.emplace_back(item->getTag(), item->getTitle());
    }
    return items;
}

// Four clearly different colours, one for each bitmap the row can paint. One sampled pixel is then
// enough to tell which bitmap was used.
const Rgb kBackground = Rgb::from8(200, 0, 0);
const Rgb kSelected = Rgb::from8(0, 200, 0);
const Rgb kIndent = Rgb::from8(0, 0, 200);
const Rgb kRecord = Rgb::from8(200, 200, 0);

// Adds what a row needs for drawing to the base fixture's list: a scheme, a current skin holding
// the four background bitmaps, and helpers that make, draw and command rows. Rows entered in
// controls are released in TearDown.
class TrackRowsTest : public TrackViewListTest {
protected:
    void SetUp() override
    {
        TrackViewListTest::SetUp();
        // Remembers whether a scheme was already installed. TearDown resets the schemes only if
        // they were made here, so a scheme set up by someone else survives the test.
        ownSchemes = !UScheme::getCurrentScheme();
        if (ownSchemes) {
            auto* scheme = new UScheme;
            // One scheme fills all three places. The local reference is dropped right after it has
            // been handed over.
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
            UScheme::initSchemes();
        }
        skin = UIWizard::instance().getDescription();
        UIDescription::setCurrent(skin);
        // The bitmaps are 8 pixels wide while a row is 192, so a background pixel at x = 100 can
        // only come from repeating them. Their height of 37 is that of a row with its border: 35 +
        // 2.
        for (auto [name, colour] : {std::pair{"rowBackground", kBackground}, std::pair{"bmTrackBackgroundSelect", kSelected},
                                    std::pair{"bmTrackBackgroundIndent", kIndent},
                                    std::pair{"bmTrackBackgroundRecord", kRecord}}) {
            // solid returns a reference of its own, which is released once the skin has the bitmap
            // under its name.
            UBitmap* bitmap = solid(8, 37, UColor(uint32_t(colour.packed())));
            skin->addBitmap(name, bitmap);
            bitmap->release();
        }
    }
    void TearDown() override
    {
        // The rows go first, while the skin, the schemes and the base fixture's list they were
        // built on are still there. The rest is undone in the reverse order of SetUp.
        for (PTrackControls* made : controls)
            made->release();
        UIDescription::setCurrent(nullptr);
        UIWizard::resetForTests();
        if (ownSchemes)
            UScheme::resetSchemes();
        TrackViewListTest::TearDown();
    }
    // A template of the skin's size with a repeated image that covers it, or none.
    UView* makeTemplate(bool withImage, int32_t width = 190, int32_t height = 35)
    {
        // The default of 190 by 35 gives a row of 192 by 37 once the one-pixel border is added.
        // The image has exactly the panel's size, the smallest that still counts as a background.
        auto* panel = new UView(URect(0, 0, width, height), "panel");
        if (withImage) {
            UBitmap* bitmap = skin->findBitmap("rowBackground");
            panel->addChild(new URepeatedImage(URect(0, 0, width, height), bitmap, URepeatedImage::kHorizontalTiles));
        }
        return panel;
    }
    PTrackControls* controlsFor(int32_t row, bool withImage = true)
    {
        // The entry is set before updateFrame, because the left bound depends on how deeply the
        // entry's track is nested. The fixture keeps the reference from new, so callers must not
        // release the result. Several rows may be made for one entry.
        auto* made = new PTrackControls(makeTemplate(withImage));
        PTrackListEntry* entry = list->getEntry(row);
        made->setEntry(entry);
        entry->addView(made);
        made->updateFrame();
        controls.push_back(made);
        return made;
    }
    // The controls drawn alone in a window of their size.
    raster::PixelMap draw(PTrackControls* view)
    {
        // The window's content area gets the size of the row's frame, so a row pixel and a content
        // pixel have the same coordinates.
        UDocWindow* shown = open<UDocWindow>(URect(40, 40, 40 + view->getFrame().getWidth(),
                                                   40 + view->getFrame().getHeight()),
                                             "Row");
        // This extra reference covers the view's stay in the window and is given back after the
        // removal, which leaves the fixture's own reference as it was.
        view->retain();
        shown->addChild(view);
        shown->invalidateAll();
        // The pass of the run loop draws the invalidated window, and the flush brings that drawing
        // to the server. Captured earlier, the picture could lack the row.
        run();
        host.server().flush();
        // The capture covers the whole window with its title and borders. The offset between the
        // structure and the content rectangle finds the row inside it.
        const raster::PixelMap taken = host.server().captureWindow(static_cast<ui::Window*>(shown->getWindowRef()));
        const auto* ref = static_cast<ui::Window*>(shown->getWindowRef());
        const int32_t dx = ref->contentRect().left - ref->structureRect().left;
        const int32_t dy = ref->contentRect().top - ref->structureRect().top;
        raster::PixelMap content(view->getFrame().getWidth(), view->getFrame().getHeight(), 32);
        // raster::Rect takes top, left, bottom, right, so dy comes before dx here. URect takes
        // left, top, right, bottom.
        raster::copyBits(taken, content, raster::Rect{int16_t(dy), int16_t(dx), int16_t(dy + content.height()), int16_t(dx + content.width())},
                         content.bounds(), raster::CopyMode::SrcCopy);
        // The view is taken out before the window is released, so that it does not go down with it
        // and can be drawn again or checked further.
        shown->removeChild(view);
        view->release();
        // The application's controller is told to drop the window first, so it does not keep a
        // pointer to one that has been released.
        if (UController* application = UController::getController())
            application->removeWindow(shown);
        shown->release();
        return content;
    }
    int32_t menuCommand(CmObject* target, int32_t tag)
    {
        // Sends what a choice in the menu would send, so commands can be tested without opening a
        // menu. The tests see 1 for a command the row takes, even if it then changes nothing, and
        // 0 for a tag it passes on.
        FMessage message(PTrackControls::kMenuCommand);
        message.setInt("Tag", tag);
        return offerMessage(target, &message);
    }
    int32_t buildMenu(CmObject* target, UContextMenu* menu)
    {
        // Without a menu the message is still sent, just without its "ContextMenu" entry, which
        // the row answers with -1. A menu that gets built is answered with 2.
        FMessage message(PTrackControls::kBuildContextMenu);
        if (menu)
            message.setObject("ContextMenu", menu, 0);
        return offerMessage(target, &message);
    }
    std::vector<std::pair<int32_t, std::string>> menuOf(CmObject* target)
    {
        // The menu lives on the stack and is gone on return, hence the copied tags and titles.
        UContextMenu menu;
        EXPECT_EQ(buildMenu(target, &menu), 2);
        return itemsOf(menu);
    }
    std::vector<std::string> trackNames() const
    {
        // Lists the events directly under the root, in their order there. Tracks inside folders do
        // not appear, so the result shows insert positions at the top level only.
        std::vector<std::string> names;
        for (int32_t i = 0; i < root->getNode()->getEventCount(); ++i)
            names.push_back(root->getNode()->getEvent(i)->getName());
        return names;
    }

    // "Bass" inside "Inner" inside "Outer", both open: rows at depths 0, 1 and 2.
    std::pair<FolderTrack*, TestTrack*> nestInTwoFolders()
    {
        // Each node takes over the reference of the track added to it, so nothing is released here
        // and the returned pointers are borrowed.
        auto* outer = new FolderTrack("Outer");
        root->getNode()->addEvent(outer);
        auto* inner = new FolderTrack("Inner");
        outer->getNode()->addEvent(inner);
        auto* bass = new TestTrack("Bass");
        inner->getNode()->addEvent(bass);
        // Both folders are opened before the rebuild, since rows are made from the flags as they
        // stand at that moment. The three expected entries confirm that both levels were opened.
        outer->setTrackFlags(outer->getTrackFlags() | PTrackList::kTrackOpen);
        inner->setTrackFlags(inner->getTrackFlags() | PTrackList::kTrackOpen);
        rebuild();
        EXPECT_EQ(list->getEntryCount(), 3);
        EXPECT_EQ(bass->getFolder(), inner);
        return {inner, bass};
    }

    // Borrowed from the wizard, never released here. A fixture or test that replaces the wizard's
    // description has to fetch this pointer again.
    UIDescription* skin = nullptr;
    // True if SetUp installed the schemes, in which case TearDown has to remove them.
    bool ownSchemes = false;
    // Holds one reference for each row, released in TearDown. A test that releases such a row
    // itself must take it out first, or it would be released twice.
    std::vector<PTrackControls*> controls;
};

// --- Track view ----------------------------------------------------------------------------

TEST_F(TrackRowsTest, TrackViewsShareTheListsSelectionAndInsetTheirEvents)
{
    addRowsAndSelection(3);
    TestEvent* event = addEvent(tracks[1], 4.0, 2.0);
    PTrackView* row = view->getTrackView(1);
    EXPECT_TRUE(row->hasViewerFlag(PTimeView::kSelectionShown));
    EXPECT_EQ(row->getSelection(), view->getSelection());
    EXPECT_EQ(row->getEntry(), list->getEntry(1));
    EXPECT_EQ(row->getContextFor(event), row->currentContext());

    URect rect;
    ASSERT_TRUE(row->getEventRect(event, row->currentContext(), rect));
    // The event covers seconds 4 to 4 + 2 = 6. Its rectangle stays two pixels clear of the row's
    // top and bottom.
    EXPECT_EQ(rect, URect(pixelOf(4.0), 2, pixelOf(6.0), row->getHeight() - 2));

    // The span of the selected events of the row; empty without any.
    EXPECT_FALSE(row->getSelectionRect(nullptr, rect));
    // The rectangle still held the event's area from the check above, so this shows that a failed
    // call clears it instead of leaving the old value.
    EXPECT_EQ(rect, URect());
    TestEvent* second = addEvent(tracks[1], 10.0, 5.0);
    selection->add(event);
    selection->add(second);
    ASSERT_TRUE(row->getSelectionRect(nullptr, rect));
    // The span runs from the earliest start, 4, to the latest end, 10 + 5 = 15, and includes the
    // gap between 6 and 10. It has the row's full height, without the inset of a single event.
    EXPECT_EQ(rect, URect(pixelOf(4.0), 0, pixelOf(15.0), row->getHeight()));
    TTime start, end;
    ASSERT_TRUE(row->getSelectionTimeRange(nullptr, start, end));
    EXPECT_DOUBLE_EQ(start.convertInto(gSecondsDomain), 4.0);
    EXPECT_DOUBLE_EQ(end.convertInto(gSecondsDomain), 15.0);

    // A refresh request reaches the list's idle pass.
    view->setViewerFlag(PTimeView::kRefreshPending, false);
    row->requestListRefresh();
    EXPECT_TRUE(view->hasViewerFlag(PTimeView::kRefreshPending));
}

TEST_F(TrackRowsTest, ARowRedrawsAtOnceOverTheListsBackgroundUnlessUpdatesAreDeferred)
{
    addRowsAndSelection(3);
    run();
    PTrackView* row = view->getTrackView(1);
    // Selected, so that it draws in the selection's colour, apart from the work area's.
    selection->add(addEvent(tracks[1], 4.0, 2.0));
    // Reads one pixel of the row from the screen. The point goes from row to window coordinates
    // and then past the title and border, because the capture starts at the structure's corner. No
    // run loop pass takes place here, so only drawing that has already been done is seen.
    const auto* ref = static_cast<ui::Window*>(window->getWindowRef());
    auto seenAt = [&](int32_t x, int32_t y) {
        host.server().flush();
        const raster::PixelMap taken = host.server().captureWindow(ref);
        UPoint p(x, y);
        row->localToWindow(p);
        return taken.color(ref->contentRect().left - ref->structureRect().left + p.x,
                           ref->contentRect().top - ref->structureRect().top + p.y);
    };
    const int32_t x = pixelOf(5.0);
    // Second 5 lies in the middle of the event from 4 to 6. The event has not been painted yet, so
    // this is the colour that later samples are compared with.
    const Rgb before = seenAt(x, row->getHeight() / 2); // the list's background only
    URect all;
    row->getLocalRect(all);
    {
        // Deferred: only invalidated.
        UpdateDeferral deferral(*row);
        // update returns true whether it draws or merely invalidates, so the result cannot tell
        // the two apart. The unchanged pixel does.
        EXPECT_TRUE(row->update(all));
        EXPECT_EQ(seenAt(x, row->getHeight() / 2), before);
    }
    // The deferral ended with its block, so the same call now draws.
    EXPECT_TRUE(row->update(all));
    // Drawn without a pass of the run loop: the event over the list's background.
    EXPECT_NE(seenAt(x, row->getHeight() / 2), before);
    EXPECT_EQ(seenAt(x, 1), before); // the 2-pixel inset shows the list behind
    // The event's rectangle ends at height - 2 and does not include that line, so this is the
    // first background line below it. At the top, y = 1 is the last background line and y = 2 the
    // first of the event.
    EXPECT_EQ(seenAt(x, row->getHeight() - 2), before);
    EXPECT_NE(seenAt(x, 2), before);
}

TEST_F(TrackRowsTest, TrackViewDefaultsAndRowLines)
{
    addRowsAndSelection(1);
    // Made outside the list, so it keeps its default frame and has no list to take a selection
    // from.
    auto* alone = new PTrackView(tracks[0], context);
    EXPECT_EQ(alone->getFrame(), URect(0, 0, 2000, 25));
    EXPECT_EQ(alone->getObserved(), tracks[0]->getNode());
    EXPECT_EQ(alone->getSelection(), nullptr); // no parent list
    // The view holds one reference to its entry and gives it back when it is destroyed. The count
    // is compared with its earlier value, as the list and other views hold the entry too.
    const int32_t held = list->getEntry(0)->getRetainCount();
    alone->setEntry(list->getEntry(0));
    EXPECT_EQ(list->getEntry(0)->getRetainCount(), held + 1);
    alone->release();
    EXPECT_EQ(list->getEntry(0)->getRetainCount(), held);

    EXPECT_FALSE(PTrackView::isDrawRowLines());
    // The setting is static and so shared by all track views. It is put back to false because
    // later tests in the same process would otherwise draw row lines.
    PTrackView::setDrawRowLines(true);
    EXPECT_TRUE(PTrackView::isDrawRowLines());
    PTrackView::setDrawRowLines(false);
}

// --- Track controls: geometry and background ------------------------------------------------

TEST_F(TrackRowsTest, ControlsFitTheirTemplateAndIndentElevenPixelsPerLevel)
{
    auto [inner, bass] = nestInTwoFolders();

    // Depth 0, 1 and 2: the bounds' left edge at 1, 12 and 23.
    const int32_t expectedLeft[] = {1, 12, 23};
    for (int32_t row = 0; row < 3; ++row) {
        PTrackControls* made = controlsFor(row);
        EXPECT_EQ(made->getNestingDepth(), row) << row;
        // The frame is the 190 by 35 template with one pixel added on each side and is the same at
        // every depth. Nesting only moves the left bound; right and bottom stay at 191 and 36.
        EXPECT_EQ(made->getFrame(), URect(0, 0, 192, 37)) << row;
        EXPECT_EQ(made->getBounds(), URect(expectedLeft[row], 1, 191, 36)) << row;
        EXPECT_EQ(made->getChildCount(), 1);
        EXPECT_EQ(made->getFirstChild()->getSizeMode(), 0xF00u);
        // The qualifying image left the template: the row background is its bitmap.
        EXPECT_EQ(made->getFirstChild()->getChildCount(), 0);
        EXPECT_EQ(made->getBackgroundBitmap(), skin->findBitmap("rowBackground"));
        EXPECT_EQ(made->getSelectedBitmap(), skin->findBitmap("bmTrackBackgroundSelect"));
    }
    // Taken out and back in its folder: the bounds follow on the next frame update.
    PTrackControls* nested = controls[2];
    // removeEvent hands the node's reference back and addEvent takes it over, so the track needs
    // no retain or release on the way. The list is not rebuilt, so the new bound comes from where
    // the track is now and not from a new entry.
    inner->getNode()->removeEvent(bass);
    root->getNode()->addEvent(bass); // the reference the removal gave back
    nested->updateFrame();
    EXPECT_EQ(nested->getBounds().left, 1);
}

TEST_F(TrackRowsTest, OnlyAnImageAtLeastAsLargeAsTheTemplateBecomesTheBackground)
{
    addRowsAndSelection(1);
    // Width and height are tested separately, one pixel below and one above the limit of 190 by
    // 35. Being short in either one is enough to fail.
    struct Case {
        int32_t width;
        int32_t height;
        bool qualifies;
    } const cases[] = {
        {190, 35, true}, {189, 35, false}, {191, 35, true}, {190, 34, false}, {190, 36, true},
    };
    for (const Case& c : cases) {
        UView* panel = makeTemplate(false);
        panel->addChild(new URepeatedImage(URect(0, 0, c.width, c.height), skin->findBitmap("rowBackground"), 2));
        // The panel becomes a child of the controls, so it can still be examined through the local
        // pointer until the controls are released.
        auto* made = new PTrackControls(panel);
        EXPECT_EQ(made->getBackgroundBitmap() != nullptr, c.qualifies) << c.width << "x" << c.height;
        // A qualifying image is taken out of the panel and leaves it empty. One that does not
        // qualify stays and is drawn as an ordinary child.
        EXPECT_EQ(panel->getChildCount(), c.qualifies ? 0 : 1) << c.width << "x" << c.height;
        made->release();
    }
}

TEST_F(TrackRowsTest, ADoublyNestedRowShowsTheIndentAndItsOutline)
{
    nestInTwoFolders();
    PTrackControls* made = controlsFor(2);
    // The panel itself draws nothing here: only the background shows.
    const raster::PixelMap seen = draw(made);
    const Rgb outline = drawn(UColor(0));
    // The last line, 37 - 1 = 36.
    const int32_t bottom = made->getFrame().getHeight() - 1;
    // Two levels of 11 pixels make an indent of 22 columns, 0 to 21. The outline follows at 22 and
    // the row's own background begins at 23, the left bound of depth 2.
    EXPECT_EQ(seen.color(0, 5), kIndent);
    EXPECT_EQ(seen.color(21, 5), kIndent);
    EXPECT_EQ(seen.color(22, 5), outline); // the line down at x = 22
    EXPECT_EQ(seen.color(23, 5), kBackground);
    EXPECT_EQ(seen.color(100, bottom), outline); // and along the bottom
    EXPECT_EQ(seen.color(100, bottom - 1), kBackground);
    EXPECT_EQ(seen.color(10, bottom), kIndent); // the indent has no bottom line
}

TEST_F(TrackRowsTest, TheRowBackgroundPrefersRecordThenSelectedThenNormal)
{
    addRowsAndSelection(1);
    auto* controller = new NotingController;
    // The attribute takes over the reference.
    tracks[0]->getAttributes().setObject(MEvent::kControllerId, controller, CmContainer::kModeOwned, true);
    // All four combinations. The last one settles the precedence: with both set, the record colour
    // wins.
    struct Case {
        bool selected;
        bool record;
        Rgb expected;
    } const cases[] = {
        {false, false, kBackground},
        {true, false, kSelected},
        {false, true, kRecord},
        {true, true, kRecord},
    };
    for (const Case& c : cases) {
        // A fresh row for each case, with both states set after it was made and before it is
        // drawn, so the choice has to be made from the current values.
        PTrackControls* made = controlsFor(0);
        list->getEntry(0)->setSelected(c.selected);
        controller->record.setValue(c.record ? 1 : 0);
        const raster::PixelMap seen = draw(made);
        EXPECT_EQ(seen.color(50, 10), c.expected) << c.selected << c.record;
        EXPECT_EQ(seen.color(0, seen.height() - 1), drawn(UColor(0))); // the bottom outline
    }
    // Leaving the row tells the controller.
    PTrackControls* last = controls.back();
    // Taking the entry away has to make the row call forgetView on the track's controller.
    // Otherwise the controller could keep a view that no longer shows its track. The row itself
    // stays alive in controls, so its pointer can be compared.
    last->setEntry(nullptr);
    EXPECT_EQ(controller->forgotten.back(), last);
}

TEST_F(TrackRowsTest, WithoutAQualifyingImageTheRowIsFilledAndEdged)
{
    addRowsAndSelection(1);
    // An image narrower than its template does not qualify.
    auto* panel = makeTemplate(false);
    // The image runs from 100 to 150 and is thus 50 pixels wide in a panel of 190.
    panel->addChild(new URepeatedImage(URect(100, 0, 150, 35), skin->findBitmap("rowBackground"), 2));
    auto* made = new PTrackControls(panel);
    // Entry and view are joined by hand because controlsFor can only use a template with a
    // covering image or with none.
    made->setEntry(list->getEntry(0));
    list->getEntry(0)->addView(made);
    controls.push_back(made);
    EXPECT_EQ(made->getBackgroundBitmap(), nullptr);
    EXPECT_EQ(panel->getChildCount(), 1);
    // Without a bitmap the row is painted with this brush, so the colour must show up wherever
    // neither the edge nor a child draws.
    made->setBackgroundBrush(UBrush(UColor(uint32_t(0x505161))));

    const Rgb fill = drawn(UColor(uint32_t(0x505161)));
    raster::PixelMap seen = draw(made);
    const int32_t right = seen.width() - 1;
    const int32_t bottom = seen.height() - 1;
    EXPECT_EQ(seen.color(40, 10), fill);
    // The raised edge: colour 5 up the left and along the top, 11 along the last row and
    // up the last column.
    EXPECT_EQ(seen.color(0, 10), drawn(UColor(PTrackControls::kEdgeLight)));
    EXPECT_EQ(seen.color(40, 0), drawn(UColor(PTrackControls::kEdgeLight)));
    EXPECT_EQ(seen.color(40, bottom), drawn(UColor(PTrackControls::kEdgeDark)));
    EXPECT_EQ(seen.color(right, 10), drawn(UColor(PTrackControls::kEdgeDark)));
    // One pixel further in the fill is back, so the edge is one pixel thick. The same holds above
    // the bottom line.
    EXPECT_EQ(seen.color(right - 1, 10), fill);
    EXPECT_EQ(seen.color(40, bottom - 1), fill);

    // Selected: a frame in the scheme's pen 21 instead.
    list->getEntry(0)->setSelected(true);
    seen = draw(made);
    // The pen comes from the row's scheme, which is why SetUp makes sure there is one.
    const Rgb pen = drawn(made->getScheme()->getPen(PTrackControls::kSelectedPen).color);
    EXPECT_EQ(seen.color(0, 10), pen);
    EXPECT_EQ(seen.color(40, bottom), pen);
    EXPECT_EQ(seen.color(right, 10), pen);
    EXPECT_EQ(seen.color(40, 10), fill);
}

// --- Track controls: menu and commands --------------------------------------------------------

TEST_F(TrackRowsTest, TheContextMenuOffersWhatTheTrackAllows)
{
    auto* folder = new FolderTrack("Folder");
    root->getNode()->addEvent(folder);
    auto* nested = new TestTrack("Nested");
    folder->getNode()->addEvent(nested);
    folder->setTrackFlags(folder->getTrackFlags() | PTrackList::kTrackOpen);
    auto* locked = addTrack("Locked");
    // Takes away "Duplicate Track" alone. The menu can still offer to remove the track.
    locked->setCopyable(false);
    auto* automated = addTrack("Automated");
    auto* automation = new MAutomationNode("Automation");
    // The track keeps a reference of its own, so the local one is released right away.
    automated->setAutomation(automation);
    automation->release();
    auto* lane = new MAutomationTrackEvent(nullptr, 1);
    automation->addEvent(lane);
    // The lane is marked as shown, but its node is not expanded. Both are needed for a row, so
    // there are four: Folder, Nested, Locked and Automated.
    lane->setTrackFlags(MAutomationTrackEvent::kLaneShown);
    rebuild();
    ASSERT_EQ(list->getEntryCount(), 4); // the node is collapsed: its lane has no row
    using Items = std::vector<std::pair<int32_t, std::string>>;
    // The tags are written out as numbers here, so a renumbered command would be noticed. The
    // comparison also covers the order of the items.
    EXPECT_EQ(menuOf(controlsFor(0)),
              (Items{{1501, "Select All Events"}, {1502, "Duplicate Track"}, {1500, "Remove Track"}}));
    // A track inside a folder cannot be removed from its row's menu, while the folder itself can.
    EXPECT_EQ(menuOf(controlsFor(1)), (Items{{1501, "Select All Events"}, {1502, "Duplicate Track"}}));
    EXPECT_EQ(menuOf(controlsFor(2)), (Items{{1501, "Select All Events"}, {1500, "Remove Track"}}));
    // A track with an automation node gets two more items, placed before "Remove Track".
    const Items withAutomation{{1501, "Select All Events"},
                               {1502, "Duplicate Track"},
                               {1503, "Show Automation"},
                               {1504, "Show Used Automation"},
                               {1500, "Remove Track"}};
    PTrackControls* row = controlsFor(3);
    EXPECT_EQ(menuOf(row), withAutomation);
    EXPECT_EQ(menuCommand(row, 1503), 1);
    EXPECT_TRUE(automation->isExpanded());
    // The third item keeps its tag 1503 and changes its title with the node's state, so the same
    // command serves for showing and hiding.
    EXPECT_EQ(menuOf(row)[2], (std::pair<int32_t, std::string>{1503, "Hide Automation"}));

    // While the transport is punched in no track is removed.
    TGTransport::instance().punchIn(0.0);
    // With removal gone, "Duplicate Track" becomes the last item.
    EXPECT_EQ(menuOf(controlsFor(0)).back().first, 1502);
    TGTransport::instance().punchOut(0.0);

    // Nothing without a menu or without a track; other tags and messages pass on.
    EXPECT_EQ(buildMenu(row, nullptr), -1);
    // Has neither panel nor entry and so no track to offer commands for. The menu must stay empty,
    // not merely the answer be negative.
    auto* bare = new PTrackControls;
    UContextMenu menu;
    EXPECT_EQ(buildMenu(bare, &menu), -1);
    EXPECT_EQ(menu.countItems(), 0);
    // 1499 and 1505 lie just outside the row's tags 1500 to 1504. The answer 0 leaves them to
    // other handlers.
    EXPECT_EQ(menuCommand(row, 1499), 0);
    EXPECT_EQ(menuCommand(row, 1505), 0);
    bare->release();
}

TEST_F(TrackRowsTest, DuplicateTrackInsertsANamedSelectedCopyAsOneUndoStep)
{
    auto* drums = new MAudioTrackEvent(root, PortReference(), "Drums");
    root->getTrackList()->addEvent(drums);
    auto* bass = new MAudioTrackEvent(root, PortReference(), "Bass");
    root->getTrackList()->addEvent(bass);
    rebuild();
    // "Drums" is selected while the command goes to the row of "Bass". This shows that the row's
    // own track is copied and not the selected one.
    list->getEntry(0)->setSelected(true);
    PTrackControls* row = controlsFor(1);
    ASSERT_EQ(menuCommand(row, PTrackControls::kDuplicateTrack), 1);
    // The copy goes in front of its original, at index 1, and moves "Bass" to index 2.
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Drums", "Copy of Bass", "Bass"}));
    auto* copy = root->getNode()->getEvent(1);
    // The selection moves to the copy alone; the earlier selection of "Drums" is dropped.
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FALSE(drums->isSelected());
    EXPECT_FALSE(bass->isSelected());
    GActionProcessor* processor = root->getActionProcessor();
    // Inserting, naming and selecting count as one action, so a single undo takes the copy away
    // again.
    ASSERT_EQ(processor->countUndoActions(), 1);
    processor->undo();
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Drums", "Bass"}));
    processor->redo();
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"Drums", "Copy of Bass", "Bass"}));
    // The history is emptied here, while the root and its tracks still exist.
    processor->clear();
}

TEST_F(TrackRowsTest, DuplicateTrackNeedsATrackViewAndACopyableTrack)
{
    auto* bass = new MAudioTrackEvent(root, PortReference(), "Bass");
    root->getTrackList()->addEvent(bass);
    rebuild();
    // A row whose entry has no track view.
    auto* entry = new PTrackListEntry(bass, list);
    auto* made = new PTrackControls(makeTemplate(true));
    made->setEntry(entry);
    // The answer is 1 even though nothing is copied: the row has taken the command and it must not
    // travel on.
    EXPECT_EQ(menuCommand(made, PTrackControls::kDuplicateTrack), 1);
    EXPECT_EQ(trackNames(), std::vector<std::string>{"Bass"});
    made->release();
    entry->release();
    // Not copyable.
    bass->setCopyable(false);
    EXPECT_EQ(menuCommand(controlsFor(0), PTrackControls::kDuplicateTrack), 1);
    EXPECT_EQ(trackNames(), std::vector<std::string>{"Bass"});
    // Neither of the two refused attempts may leave an empty step in the undo history.
    EXPECT_EQ(root->getActionProcessor()->countUndoActions(), 0);
}

TEST_F(TrackRowsTest, RemoveTrackSelectsTheRowAboveAndIsUndoable)
{
    addRowsAndSelection(3);
    // The removed track is the selected one, so the selection has to go somewhere: to T0 above it
    // and not to T2, which moves into its place.
    list->getEntry(1)->setSelected(true);
    PTrackControls* second = controlsFor(1);
    ASSERT_EQ(menuCommand(second, PTrackControls::kRemoveTrack), 1);
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"T0", "T2"}));
    EXPECT_TRUE(tracks[0]->isSelected());
    EXPECT_FALSE(tracks[2]->isSelected());
    GActionProcessor* processor = root->getActionProcessor();
    ASSERT_EQ(processor->countUndoActions(), 1);
    // Undo puts T1 back at its old index between the others, not at the end.
    processor->undo();
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"T0", "T1", "T2"}));
    processor->clear();

    // An unselected row leaves the selection alone; the first row has none above.
    list->deselectAll();
    rebuild();
    ASSERT_EQ(menuCommand(controlsFor(0), PTrackControls::kRemoveTrack), 1);
    EXPECT_EQ(trackNames(), (std::vector<std::string>{"T1", "T2"}));
    // T1 has become the first track. It must not be selected merely because the row that went was
    // unselected and had no row above.
    EXPECT_FALSE(tracks[1]->isSelected());
    processor->clear();
}

TEST_F(TrackRowsTest, SelectAllEventsSelectsTheEventsOfItsRowThroughTheInterface)
{
    addRowsAndSelection(3);
    TestEvent* first = addEvent(tracks[1], 1.0, 1.0);
    TestEvent* second = addEvent(tracks[1], 5.0, 1.0);
    TestEvent* elsewhere = addEvent(tracks[2], 1.0, 1.0);
    // The command reaches the list view through the application's command targets, so the view has
    // to be registered. It is taken out again afterwards, so the hooks keep no pointer to a view
    // the fixture destroys.
    GApplicationHooks::get().addCommandTarget(view);
    ASSERT_EQ(menuCommand(controlsFor(1), PTrackControls::kSelectAllEvents), 1);
    GApplicationHooks::get().removeCommandTarget(view);
    EXPECT_TRUE(selection->contains(first));
    EXPECT_TRUE(selection->contains(second));
    // An event of another row proves that the command does not select everything in the project.
    EXPECT_FALSE(selection->contains(elsewhere));

    // A row without a track view does nothing.
    auto* entry = new PTrackListEntry(tracks[2], list);
    auto* made = new PTrackControls(makeTemplate(true));
    made->setEntry(entry);
    GApplicationHooks::get().addCommandTarget(view);
    EXPECT_EQ(menuCommand(made, PTrackControls::kSelectAllEvents), 1);
    GApplicationHooks::get().removeCommandTarget(view);
    EXPECT_FALSE(selection->contains(elsewhere));
    made->release();
    entry->release();
}

TEST_F(TrackRowsTest, ShowUsedAutomationShowsTheLanesWithEventsOnly)
{
    addRowsAndSelection(1);
    auto* automation = new MAutomationNode("Automation");
    tracks[0]->setAutomation(automation);
    automation->release();
    std::vector<MAutomationTrackEvent*> lanes;
    // Four lanes for four situations: empty but shown, used but hidden, empty and hidden, and used
    // but marked kInDeviceTrack.
    for (int32_t tag = 1; tag <= 4; ++tag) {
        auto* lane = new MAutomationTrackEvent(nullptr, tag);
        automation->addEvent(lane);
        lanes.push_back(lane);
    }
    const uint32_t shown = MAutomationTrackEvent::kLaneShown;
    lanes[0]->setTrackFlags(shown);                                          // empty, shown
    TestEvent* used = addEvent(lanes[1], 1.0, 1.0);                          // used, hidden
    lanes[3]->setTrackFlags(MAutomationTrackEvent::kInDeviceTrack);          // never listed
    addEvent(lanes[3], 1.0, 1.0);
    ASSERT_EQ(lanes[1]->getNode()->getEventCount(), 1);
    PTrackControls* row = controlsFor(0);
    ASSERT_EQ(menuCommand(row, PTrackControls::kShowUsedAutomation), 1);
    EXPECT_EQ(lanes[0]->getTrackFlags() & shown, 0u);
    EXPECT_NE(lanes[1]->getTrackFlags() & shown, 0u);
    EXPECT_EQ(lanes[2]->getTrackFlags() & shown, 0u);
    // Compares the whole flag word: a lane marked kInDeviceTrack is left alone and not shown, even
    // though it holds an event.
    EXPECT_EQ(lanes[3]->getTrackFlags(), uint32_t(MAutomationTrackEvent::kInDeviceTrack));
    EXPECT_TRUE(automation->isExpanded());
    rebuild();
    EXPECT_EQ(list->getEntryCount(), 2); // the track and its used lane

    // All empty: every lane hidden and the node collapsed.
    lanes[1]->getNode()->removeEvent(used);
    used->release();
    // The fourth lane still holds its event, yet the node collapses. Lanes marked kInDeviceTrack
    // do not count as used.
    ASSERT_EQ(menuCommand(row, PTrackControls::kShowUsedAutomation), 1);
    EXPECT_EQ(lanes[1]->getTrackFlags() & shown, 0u);
    EXPECT_FALSE(automation->isExpanded());
}

// --- The control list --------------------------------------------------------------------------

CmObject* makeTestControls(CmObject* track, CmObject*)
{
    // Returns null for anything but a track event, which means no controls for that object.
    if (!track || !track->isA("MTrackEvent"))
        return nullptr;
    // The panel of 188 by 33 becomes 190 by 35 with the border, which fits the width of the column
    // used below.
    return new PTrackControls(new UView(URect(0, 0, 188, 33), "panel"));
}

TEST_F(TrackRowsTest, TheControlListKeepsOneControlsViewPerRowOnTheRowScale)
{
    // A function static registers the factory once per process, even if the test body is repeated.
    static const bool registered = [] {
        FComponentManager::registerViewComponent("MTrackEvent", "Track Control View", "Test Controls",
                                                 &makeTestControls);
        return true;
    }();
    (void)registered;
    addRowsAndSelection(3);
    auto* column = new PTrackControlList(URect(0, 0, 190, 400), list);
    ASSERT_EQ(column->countRows(), 3);
    for (int32_t row = 0; row < 3; ++row) {
        PTrackControls* made = column->getControls(row);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getEntry(), list->getEntry(row));
        // The height runs from this row's top to the next one's on the list's scale, so controls
        // and track views line up. The width is the column's.
        EXPECT_EQ(made->getFrame(), URect(0, rowTop(row), 190, rowTop(row + 1))) << row;
    }
    // The controls of T2. After T1 is removed they have to be the same object one row higher,
    // rather than a new one, so a row keeps its state when others come or go.
    PTrackControls* kept = column->getControls(2);
    removeTrack(tracks[1]);
    column->update(list, 1);
    ASSERT_EQ(column->countRows(), 2);
    EXPECT_EQ(column->getControls(1), kept);
    EXPECT_EQ(kept->getFrame().top, rowTop(1));
    column->release();
    // On destruction the column takes its controls out of the entries. A view left behind there
    // would be a dangling pointer.
    EXPECT_EQ(list->getEntry(0)->getViewCount(), 1); // only the track view is left
}

// The column keeps the height its rows and one spare row need, at least its scroll view's,
// so that the scroll view's range reaches the last row.
TEST_F(TrackRowsTest, TheControlListIsAsHighAsItsRowsAndASpareRowOrItsScrollView)
{
    static const bool registered = [] {
        FComponentManager::registerViewComponent("MTrackEvent", "Track Control View", "Test Controls",
                                                 &makeTestControls);
        return true;
    }();
    (void)registered;
    addRowsAndSelection(3);
    const int32_t spare = list->getScale()->getDefaultSize();
    // Without a scroll view: the rows and the spare row; a row more, and it grows with it.
    auto* column = new PTrackControlList(URect(0, 0, 190, 400), list);
    // Worked out once for three rows and used again as the limit in the loop below.
    const int32_t rows = column->lowestBottom() + spare;
    EXPECT_EQ(column->lowestBottom(), column->getControls(2)->getFrame().bottom);
    EXPECT_EQ(column->getHeight(), rows);
    tracks.push_back(addTrack("T3"));
    column->update(list, 1);
    ASSERT_EQ(column->countRows(), 4);
    EXPECT_EQ(column->getHeight(), column->getControls(3)->getFrame().bottom + spare);
    column->release();
    // Back to three tracks, so that the value in rows is right again for the columns made next.
    removeTrack(tracks[3]);
    tracks.pop_back();
    // In a scroll view shown one pixel shorter than that, as high, one pixel higher, far higher.
    for (const int32_t shown : {rows - 1, rows, rows + 1, 1000}) {
        column = new PTrackControlList(URect(0, 0, 190, 400), list);
        // The scroll view takes the column over, so releasing the scroll view ends both and the
        // column is not released separately.
        auto* scroll = new ::lumetra::UScrollView(URect(0, 0, 200, 100), 0x50, column, 0);
        // The frame is corrected by the difference between its height of 100 and what getHeight
        // reports for it, so that the reported height comes out as exactly the wanted value.
        scroll->setFrame(URect(0, 0, 200, 100 + shown - scroll->getHeight()), false);
        ASSERT_EQ(scroll->getHeight(), shown);
        column->sync();
        // One pixel below the needed height the rows decide; from one pixel above it the scroll
        // view does. At 1000 the column is stretched to 1000.
        EXPECT_EQ(column->getHeight(), std::max(rows, shown)) << shown;
        scroll->release();
    }
}

// --- Meters ------------------------------------------------------------------------------------

TEST(MeterBackground, BandsAtTwoAndSeventeenPercentOfTheHeight)
{
    // Each limit is the fraction of the height cut to a whole number and raised to at least 1. For
    // 49 pixels, 0.17 * 49 = 8.33 gives 8. For a height of 1 both limits are 1, so the first band
    // takes the single line and the others are empty.
    struct Case {
        int32_t height;
        int32_t first;
        int32_t second;
    } const cases[] = {
        {49, 1, 8},  // 0.98 is cut to 0, and raised to 1
        {50, 1, 8},  // 1 and 8.5
        {51, 1, 8},  // 1.02 and 8.67
        {100, 2, 17},
        {1, 1, 1},
    };
    for (const Case& c : cases) {
        UView meter(URect(0, 0, 6, c.height), "meter");
        auto* bitmap = new UBitmap(UPoint(6, c.height));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        // Covers the bitmap with a colour none of the bands uses, so a line the function missed
        // shows up as -1 in bandOf.
        port->setBrushColor(1);
        port->fillRect(URect(0, 0, 6, c.height));
        drawMeterBackground(4, &meter, *port, URect(0, 0, 6, c.height));
        port->release();
        const raster::PixelMap& pixels = *bitmap->getPixels();
        auto bandOf = [&](int32_t y) {
            const Rgb seen = pixels.color(3, y);
            return seen == drawn(UColor(12)) ? 0 : seen == drawn(UColor(24)) ? 1 : seen == drawn(UColor(15)) ? 2 : -1;
        };
        for (int32_t y = 0; y < c.height; ++y) {
            const int32_t expected = y < c.first ? 0 : y < c.second ? 1 : 2;
            EXPECT_EQ(bandOf(y), expected) << c.height << " y " << y;
        }
        bitmap->release();
    }
}

TEST(MeterBackground, ModeThreeFillsTheAreaAndOtherModesDrawNothing)
{
    UView meter(URect(0, 0, 10, 50), "meter");
    // Modes on either side of 3 leave the colour painted beforehand as it was.
    for (int32_t mode : {2, 3, 5}) {
        auto* bitmap = new UBitmap(UPoint(10, 50));
        auto* port = new UOffscreen(bitmap);
        port->focus();
        port->setBrushColor(1);
        port->fillRect(URect(0, 0, 10, 50));
        drawMeterBackground(mode, &meter, *port, URect(2, 5, 6, 20));
        port->release();
        const raster::PixelMap& pixels = *bitmap->getPixels();
        const Rgb inside = mode == 3 ? drawn(UColor(0)) : drawn(UColor(1));
        EXPECT_EQ(pixels.color(3, 10), inside) << mode;
        // The area ends at x = 6, so x = 7 lies outside it and must keep its colour even in mode
        // 3.
        EXPECT_EQ(pixels.color(7, 10), drawn(UColor(1))) << mode;
        bitmap->release();
    }
}

// --- Audio rows --------------------------------------------------------------------------------

class AudioRowsTest : public TrackRowsTest {
protected:
    void SetUp() override
    {
        TrackRowsTest::SetUp();
        // The registration is for the whole process, so the static keeps it from being repeated
        // for each test.
        static const bool started = PAudioTrackControls::startup();
        (void)started;
        // The image covers the whole template and thus qualifies as the row's background.
        UIWizard::instance().addDescriptionText(
            "<skin><templates><template name='AudioTrackControls' size='0,0,190,35'>"
            "<image bitmap='rowBackground' style='hrepeat' size='0,0,190,35'/>"
            "</template></templates></skin>");
        // The text replaced the description the fixture installed.
        skin = UIWizard::instance().getDescription();
        UIDescription::setCurrent(skin);
        // Only this bitmap is put into the new skin. The ones for selected, indented and record
        // rows that the base fixture added went with the old description.
        UBitmap* bitmap = solid(8, 37, UColor(uint32_t(kBackground.packed())));
        skin->addBitmap("rowBackground", bitmap);
        bitmap->release();
    }
    MAudioTrackEvent* addAudioTrack(const char* name)
    {
        auto* track = new MAudioTrackEvent(root, PortReference(), name);
        root->getTrackList()->addEvent(track);
        // Rebuilt after each track, so its entry is in the list when this returns.
        rebuild();
        return track;
    }
    PAudioTrackControls* audioControls(int32_t row)
    {
        PTrackListEntry* entry = list->getEntry(row);
        // Goes through the registered category instead of calling the constructor, so the tests
        // also cover the choice of class by the track's type.
        CmObject* made = FComponentManager::createView(entry->getTrackEvent(), nullptr, "Track Control View", 0);
        EXPECT_NE(made, nullptr);
        EXPECT_TRUE(made && made->isA("PAudioTrackControls"));
        auto* audio = static_cast<PAudioTrackControls*>(made);
        audio->setEntry(entry);
        entry->addView(audio);
        // Handed to the fixture for release, like the rows of controlsFor.
        controls.push_back(audio);
        return audio;
    }
};

TEST_F(AudioRowsTest, AudioTracksGetAudioRowViews)
{
    addAudioTrack("Guitar");
    PTrackView* row = view->getTrackView(0);
    ASSERT_TRUE(row->isA("PAudioTrackView"));
    auto* audio = static_cast<PAudioTrackView*>(row);
    EXPECT_TRUE(audio->hasViewerFlag(MTimeView::kOverlapMode));
    EXPECT_NE(audio->getDrawnRects(), nullptr);
    EXPECT_NE(audio->getEventImage(), nullptr);
    // Compares addresses: the row watches the track's own value and not a copy of it, so a change
    // made anywhere reaches the row.
    EXPECT_EQ(audio->getStereoSwitch(), &static_cast<MAudioTrack*>(list->getEntry(0)->getTrackEvent()->getTrack())
                                             ->getStereoValue());
    // The skin's panel, fitted inside the one-pixel border.
    PAudioTrackControls* made = audioControls(0);
    EXPECT_EQ(made->getFrame(), URect(0, 0, 192, 37));
    ASSERT_EQ(made->getChildCount(), 1);
    // The panel starts at 0 because its coordinates begin at the row's bounds, which already leave
    // out the border.
    EXPECT_EQ(made->getFirstChild()->getFrame(), URect(0, 0, 190, 35));
}

TEST_F(AudioRowsTest, AMutedTrackShowsTheDisabledColourUntilEnabled)
{
    MAudioTrackEvent* guitar = addAudioTrack("Guitar");
    // Muted before the controls exist, so they have to read the state when they are made and not
    // wait for a change.
    guitar->setMuted(true);
    auto* made = new PAudioTrackControls(guitar, makeTemplate(true));
    made->setEntry(list->getEntry(0));
    list->getEntry(0)->addView(made);
    controls.push_back(made);
    // The bitmap is set aside rather than lost: with none as background the row is filled with the
    // brush, and the stored one is there for the track to be enabled again.
    EXPECT_EQ(made->getBackgroundBitmap(), nullptr);
    EXPECT_EQ(made->getStoredBitmap(), skin->findBitmap("rowBackground"));
    EXPECT_EQ(made->getBackgroundBrush().color.getRGB(), PAudioTrackControls::kDisabledRGB);
    EXPECT_EQ(draw(made).color(60, 10), drawn(UColor(PAudioTrackControls::kDisabledRGB)));
    using Items = std::vector<std::pair<int32_t, std::string>>;
    Items items = menuOf(made);
    EXPECT_EQ(items.back(), (std::pair<int32_t, std::string>{5001, "Enable Track"}));

    ASSERT_EQ(menuCommand(made, PAudioTrackControls::kEnableTrack), 1);
    EXPECT_FALSE(guitar->isMuted());
    // The stored bitmap is back on the same row, without a new one being made.
    EXPECT_EQ(made->getBackgroundBitmap(), skin->findBitmap("rowBackground"));
    EXPECT_EQ(draw(made).color(60, 10), kBackground);
    EXPECT_EQ(menuOf(made).back(), (std::pair<int32_t, std::string>{5000, "Disable Track"}));

    ASSERT_EQ(menuCommand(made, PAudioTrackControls::kDisableTrack), 1);
    EXPECT_TRUE(guitar->isMuted());
    EXPECT_EQ(made->getBackgroundBitmap(), nullptr);
    EXPECT_EQ(draw(made).color(60, 10), drawn(UColor(PAudioTrackControls::kDisabledRGB)));
    // Taken by the row and answered with 1, while 5003 is not one of its tags and passes on.
    EXPECT_EQ(menuCommand(made, PAudioTrackControls::kNoCommand), 1);
    EXPECT_EQ(menuCommand(made, 5003), 0);
}

TEST_F(AudioRowsTest, WithoutABitmapAnEnabledTrackShowsItsOwnColour)
{
    addAudioTrack("Guitar");
    // With no image in the template there is no bitmap to put away or bring back, so the two
    // states differ in the brush colour alone.
    auto* made = new PAudioTrackControls(list->getEntry(0)->getTrackEvent(), makeTemplate(false));
    made->setEntry(list->getEntry(0));
    controls.push_back(made);
    EXPECT_EQ(made->getBackgroundBrush().color.getRGB(), PAudioTrackControls::kEnabledRGB);
    ASSERT_EQ(menuCommand(made, PAudioTrackControls::kDisableTrack), 1);
    EXPECT_EQ(made->getBackgroundBrush().color.getRGB(), PAudioTrackControls::kDisabledRGB);
    ASSERT_EQ(menuCommand(made, PAudioTrackControls::kEnableTrack), 1);
    EXPECT_EQ(made->getBackgroundBrush().color.getRGB(), PAudioTrackControls::kEnabledRGB);
    // A skin without the panel gives the track no controls.
    UIWizard::resetForTests();
    // With the template gone from the skin the factory returns null rather than controls without a
    // panel.
    EXPECT_EQ(PAudioTrackControls::create(list->getEntry(0)->getTrackEvent(), nullptr), nullptr);
}

// A track's controller as the rows bind their panels to it: a "mute" value; it counts the
// controllers alive.
class RowController : public MEventController, public UDescriptionClient {
public:
    // Counted here and in the destructor, so the test can tell that no controller outlives its
    // last use.
    explicit RowController(MEvent* track) : MEventController(track, nullptr) { ++alive; }
    ~RowController() override { --alive; }
    // Whichever base a call comes through, it ends at MEventController's one reference count.
    void retain() override { MEventController::retain(); }
    void release() override { MEventController::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override { return std::string(name) == "mute" ? &mute : nullptr; }
    // Skin controls and rows ask under different names but get the same value object, so both see
    // every change.
    UValue* findValue(const char* name) override { return getValue(name); }
    UDescriptionClient* getSkinClient() override { return this; }
    static CmObject* create(CmObject* track)
    {
        // Gives no controller for null or for other kinds of objects, which makes the cast valid.
        return track && track->isA("MAudioTrackEvent") ? new RowController(static_cast<MEvent*>(track)) : nullptr;
    }
    UIntValue mute{0, 1};
    static inline int alive = 0;
};

TEST_F(AudioRowsTest, TheRowsPanelIsBoundToTheTracksControllerWhichStaysWithTheTrackWhileTheRowShowsIt)
{
    static const bool registered =
        FComponentManager::registerComponent(MEventController::kCategory, "MAudioTrackEvent", 1, &RowController::create);
    (void)registered;
    // A skin of its own, whose panel holds a control.
    UIWizard::resetForTests();
    // The panel has a slider named like the controller's value; that name is what ties the two
    // together.
    UIWizard::instance().addDescriptionText("<skin><templates><template name='AudioTrackControls' size='0,0,188,33'>"
                                            "<slider name='mute' style='horizontal' size='4,17,60,14'/></template></templates></skin>");
    skin = UIWizard::instance().getDescription();
    UIDescription::setCurrent(skin);
    MAudioTrackEvent* guitar = addAudioTrack("Guitar");
    // Adding the track does not make a controller. That happens when a row is built for it, as the
    // next checks show.
    EXPECT_FALSE(guitar->hasController());
    // The row makes the track's controller and binds its panel's controls to its values.
    PAudioTrackControls* row = audioControls(0);
    ASSERT_NE(row, nullptr);
    // Looks the controller up on the track. The cast confirms that it came from the factory
    // registered above.
    auto* controller = dynamic_cast<RowController*>(MEventController::of(guitar));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getUseCount(), 1);
    EXPECT_NE(controlBoundTo(row, &controller->mute), nullptr);
    // Whoever else takes and drops a use of it (a folder passing its mute on) leaves it the
    // track's: the row's switch stays bound to the track's own value.
    controller->addUse();
    controller->removeUse();
    EXPECT_EQ(MEventController::of(guitar), controller);
    EXPECT_EQ(RowController::alive, 1);
    // The row given another track's entry, its use goes, and with the last use the controller
    // leaves the track; the other track's own controller is held when it has one.
    MAudioTrackEvent* bass = addAudioTrack("Bass");
    // Asks for the controller before the row is moved, so one exists without any use of it being
    // held by a row.
    auto* bassController = static_cast<RowController*>(bass->getController());
    // The row leaves the old entry's views before it takes the new entry and joins that one's
    // views, so no entry lists a row that shows another track.
    list->getEntry(0)->removeView(row);
    row->setEntry(list->getEntry(1));
    list->getEntry(1)->addView(row);
    EXPECT_FALSE(guitar->hasController());
    // The count of 1 is the row's use. Having been asked for the controller above added none.
    EXPECT_EQ(bassController->getUseCount(), 1);
    // The row gone, so is the last controller.
    controls.erase(std::find(controls.begin(), controls.end(), row));
    row->release();
    EXPECT_FALSE(bass->hasController());
    EXPECT_EQ(RowController::alive, 0);
}

// A row that counts the areas it redraws at once.
class CountingAudioView : public PAudioTrackView {
public:
    using PAudioTrackView::PAudioTrackView;
    using PAudioTrackView::update;
    bool update(const URect& area) override
    {
        redraws.push_back(area);
        return PAudioTrackView::update(area);
    }
    std::vector<URect> redraws;
};

TEST_F(AudioRowsTest, SwitchingToStereoRedrawsTheShownRowOnce)
{
    MAudioTrackEvent* guitar = addAudioTrack("Guitar");
    // An extra row beside the one the list made, so the redraws counted are those of this object
    // alone.
    auto* row = new CountingAudioView(guitar, view->currentContext());
    row->setFrame(URect(0, 0, view->getWidth(), 40), false);
    view->addChild(row);
    // Puts the row on screen first, since a change to a row that is not shown causes no redraw.
    run();
    ASSERT_TRUE(row->isInWindow());
    ASSERT_TRUE(row->isShown());
    ASSERT_EQ(row->getStereoSwitch(), &guitar->getAudioTrack()->getStereoValue());
    EXPECT_TRUE(guitar->getAudioTrack()->setStereo(true));
    // The change is delivered through the deferred messages, which wait until they are flushed.
    // Without this the count would still be 0.
    FDependencies::getTable().flushDeferred(nullptr);
    ASSERT_EQ(row->redraws.size(), 1u);
    EXPECT_EQ(row->redraws[0], URect(0, 0, row->getWidth(), row->getHeight()));
    // Hidden: no redraw.
    row->hide();
    guitar->getAudioTrack()->setStereo(false);
    FDependencies::getTable().flushDeferred(nullptr);
    // Still 1: the hidden row gets the change but does not draw.
    EXPECT_EQ(row->redraws.size(), 1u);
    view->removeChild(row);
    row->release();
}

// --- The overview strip ------------------------------------------------------------------------

class OverviewTest : public TrackRowsTest {
protected:
    PArrangeOverview* makeOverview(int32_t width, int32_t height, double seconds)
    {
        auto* strip = new PArrangeOverview(URect(0, 0, width, height), list, context);
        // A range from 0 to the given seconds makes pixels easy to work out: x = width * t /
        // seconds. The strip is in no window, so tests call render themselves and release it.
        strip->getTimeScale()->setStart(TTime(gSecondsDomain, 0.0));
        strip->getTimeScale()->setEnd(TTime(gSecondsDomain, seconds));
        return strip;
    }
    // Reads the strip's own picture and not the screen, so it needs a picture that has already
    // been made.
    static Rgb pixel(PArrangeOverview* strip, int32_t x, int32_t y) { return strip->getPicture()->getPixels()->color(x, y); }
};

TEST_F(OverviewTest, BandsPerRowAndBoxesPerEvent)
{
    addRowsAndSelection(3);
    // The master track gets no band, so the height is shared by two rows and not three.
    tracks[0]->setTrackFlags(MTrackEvent::kMasterTrack); // left out
    addEvent(tracks[1], 10.0, 10.0);
    // Seconds 50 to 75 become columns 100 to 150 in a strip of 200 pixels for 100 seconds. The
    // event of the other row, 10 to 20, becomes 20 to 40.
    TestEvent* coloured = addEvent(tracks[2], 50.0, 25.0);
    coloured->getAttributes().setInt64(MEventImage::kColorAttribute, 0x3366CC);
    PArrangeOverview* strip = makeOverview(200, 40, 100.0);
    strip->render();
    ASSERT_NE(strip->getPicture(), nullptr);
    const Rgb white = drawn(UColor(1));
    const Rgb black = drawn(UColor(0));
    const Rgb grey = drawn(UColor(7));
    // Two rows share the 40 pixels: 0..20 and 20..40; x = (int)(200 * t / 100).
    EXPECT_EQ(pixel(strip, 20, 0), black);  // the frame
    EXPECT_EQ(pixel(strip, 30, 10), grey);  // no colour: 50 % grey
    // The box ends at 40 without including it, so its right frame is column 39. By 41 the strip is
    // white again.
    EXPECT_EQ(pixel(strip, 39, 10), black);
    EXPECT_EQ(pixel(strip, 41, 10), white);
    EXPECT_EQ(pixel(strip, 30, 30), white);
    UColor colour;
    // The expected colour is looked up the way events get theirs, so the test does not depend on
    // how the attribute is turned into a colour.
    MEventImage::lookupEventColor(colour, coloured, view->getTrackView(2)->currentContext());
    EXPECT_EQ(pixel(strip, 120, 30), drawn(colour));
    EXPECT_EQ(pixel(strip, 120, 20), black);
    EXPECT_EQ(pixel(strip, 149, 30), black);
    strip->release();
}

TEST_F(OverviewTest, BandsStayFourPixelsHighAndOverlap)
{
    addRowsAndSelection(12);
    for (TestTrack* track : tracks)
        addEvent(track, 0.0, 100.0);
    // 12 rows in 24, 36, 48 and 60 pixels: 2, 3, 4 and 5 pixels a row, each band at least 4.
    struct Case {
        // The last band starts at 11 times the row height: 11 * 2 = 22, 11 * 3 = 33, 11 * 4 = 44
        // and 11 * 5 = 55.
        int32_t height;
        int32_t lastTop;
    } const cases[] = {{24, 22}, {36, 33}, {48, 44}, {60, 55}};
    for (const Case& c : cases) {
        PArrangeOverview* strip = makeOverview(50, c.height, 100.0);
        strip->render();
        // For 24 pixels the band would end at 22 + 4 = 26 and for 36 at 37, both beyond the
        // picture, so their bottom lines are cut off. For 48 and 60 the band ends at the picture's
        // edge and its line is visible.
        const int32_t lastBottom = std::max(c.lastTop + PArrangeOverview::kMinBand, c.height);
        EXPECT_EQ(strip->getPicture()->getHeight(), c.height);
        // The last band's frame: its top line, and its bottom line where it lies inside.
        EXPECT_EQ(pixel(strip, 25, c.lastTop), drawn(UColor(0))) << c.height;
        if (lastBottom - 1 < c.height) {
            EXPECT_EQ(pixel(strip, 25, lastBottom - 1), drawn(UColor(0))) << c.height;
        }
        // Even in the lowest strip the line below the top frame is still filled, since the band
        // keeps four pixels although its row has two.
        EXPECT_EQ(pixel(strip, 25, c.lastTop + 1), drawn(UColor(7))) << c.height;
        strip->release();
    }
}

TEST_F(OverviewTest, NoRowsOrNoLengthLeaveAWhiteStrip)
{
    // With no tracks there are no rows to divide the height among, and the strip must come out
    // plain.
    PArrangeOverview* strip = makeOverview(60, 20, 100.0);
    strip->render();
    EXPECT_EQ(pixel(strip, 30, 10), drawn(UColor(1)));
    strip->release();

    addRowsAndSelection(1);
    addEvent(tracks[0], 0.0, 10.0);
    // A range of no length gives nothing to scale the event by. Both ends and the middle are
    // sampled, so a box squeezed to either side would be found.
    strip = makeOverview(60, 20, 0.0);
    strip->render();
    for (int32_t x : {0, 30, 59})
        EXPECT_EQ(pixel(strip, x, 10), drawn(UColor(1))) << x;
    strip->release();
}

TEST_F(OverviewTest, ThePictureIsRemadeOnWidthChangesAndContentChanges)
{
    addRowsAndSelection(1);
    addEvent(tracks[0], 0.0, 10.0);
    PArrangeOverview* strip = makeOverview(100, 20, 100.0);
    strip->render();
    UBitmap* first = strip->getPicture();
    strip->setFrame(URect(0, 0, 100, 30), false); // height only: the picture stays
    EXPECT_EQ(strip->getPicture(), first);
    strip->setFrame(URect(0, 0, 120, 30), false);
    // The new width is compared rather than the pointer, since a new bitmap could be given the old
    // one's address.
    ASSERT_NE(strip->getPicture(), nullptr);
    EXPECT_EQ(strip->getPicture()->getWidth(), 120);

    // Attached: a dependent of the root, which redraws on the content bit only.
    const int32_t dependents = FDependencies::getTable().countDependents(root);
    view->addChild(strip);
    EXPECT_EQ(FDependencies::getTable().countDependents(root), dependents + 1);
    // Seconds 50 to 60 become columns 60 to 72 in a strip of 120 pixels. Column 61 is the first
    // inside the box's frame.
    addEvent(tracks[0], 50.0, 10.0);
    // This flag alone does not redraw the picture. The same call to update does so once
    // kContentChanged is set.
    root->getNode()->setChangeFlags(MDataNode::kChangedEvents);
    strip->update(root, 1);
    EXPECT_EQ(pixel(strip, 61, 10), drawn(UColor(1))); // not yet drawn
    root->getNode()->setChangeFlags(PArrangeOverview::kContentChanged);
    strip->update(root, 1);
    EXPECT_EQ(pixel(strip, 61, 10), drawn(UColor(7)));
    root->getNode()->clearChangeFlags(PArrangeOverview::kContentChanged | MDataNode::kChangedEvents);
    view->removeChild(strip);
    // Leaving the view drops both the picture and the entry in the dependency table, so the root
    // does not notify a strip that is no longer attached.
    EXPECT_EQ(strip->getPicture(), nullptr);
    EXPECT_EQ(FDependencies::getTable().countDependents(root), dependents);
    strip->release();
}

TEST_F(OverviewTest, TheStripShowsItsPictureAndRedrawsOnDocumentChanges)
{
    addRowsAndSelection(2);
    addEvent(tracks[0], 0.0, 10.0);
    // A document of the root: its changes fit the strip to the project and redraw it.
    struct Document : CmObject, MRootOwner {
        CmObject* clone() const override { return nullptr; }
        void rootActivated(MRoot*) override {}
        void rootDeactivated(MRoot*) override {}
        void rootLengthChanged(MRoot*) override {}
        FNPath* getDocumentPath() override { return nullptr; }
        const char* getDocumentName() const override { return "Song"; }
        void setDocumentName(const char*) override {}
        void documentRenamed() override {}
    } document;
    // The root keeps a pointer to this local object, so the owner is set back to null before the
    // function ends.
    root->setOwner(&document);
    auto* strip = new PArrangeOverview(URect(0, 0, 200, 20), list, context, editor);
    strip->getTimeScale()->setStart(TTime(gSecondsDomain, 0.0));
    strip->getTimeScale()->setEnd(TTime(gSecondsDomain, 100.0));
    UDocWindow* shown = open<UDocWindow>(URect(60, 60, 260, 80), "Overview");
    shown->addChild(strip);
    // Being added to a window is enough to make the picture; render is not called here.
    ASSERT_NE(strip->getPicture(), nullptr);
    shown->invalidateAll();
    run();
    host.server().flush();
    const auto* ref = static_cast<ui::Window*>(shown->getWindowRef());
    const raster::PixelMap taken = host.server().captureWindow(ref);
    const int32_t dx = ref->contentRect().left - ref->structureRect().left;
    const int32_t dy = ref->contentRect().top - ref->structureRect().top;
    // Inside the visible box the box's frame is drawn over the picture: a row below it.
    EXPECT_EQ(taken.color(dx + 150, dy + 5), pixel(strip, 150, 5));
    EXPECT_EQ(taken.color(dx + 150, dy + 15), pixel(strip, 150, 15));

    // The document changed: the strip follows the controller's range again.
    TTime rangeEnd;
    editor->getRangeEnd(rangeEnd);
    // If the project happened to end at 100 seconds, the check below would hold without the strip
    // having done anything.
    ASSERT_NE(rangeEnd.convertInto(gSecondsDomain), 100.0);
    addEvent(tracks[1], 20.0, 10.0);
    strip->update(&document, 1);
    TTime end;
    strip->getTimeScale()->getEnd(end);
    EXPECT_DOUBLE_EQ(end.convertInto(gSecondsDomain), rangeEnd.convertInto(gSecondsDomain));
    shown->removeChild(strip);
    strip->release();
    if (UController* application = UController::getController())
        application->removeWindow(shown);
    shown->release();
    root->setOwner(nullptr);
}

}} // namespace
} // namespace lumetra::testing
