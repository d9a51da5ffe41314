// The pool informer: the stored column prototype, what each cell of each row kind draws,
// titles and icons, the sort keys with their title tie-breaks, and the fitted widths.
#include "project/pool/PPoolInformer.h"

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmString.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UColumnList.h"
#include "platform/raster/Fonts.h"
#include "ui/windows/tests/ViewTestSupport.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::AudioShape;
using test::Ref;
using Calls = std::vector<std::string>;
using I = PPoolInformer;

// Names the bitmaps it draws: the shared ones by their skin names.
class BitmapDevice : public testing::RecordingDevice {
public:
    // The names go into a map keyed by bitmap pointer, so a device only knows the shared bitmaps
    // that exist when it is built. If the bitmaps are released and made again, an older device no
    // longer recognises them.
    BitmapDevice()
    {
        // One name per shared bitmap index, in index order. The loop below runs to the informer's
        // own count, so a new shared bitmap needs its name added here at the same position.
        const char* shared[] = {"Recorded", "Extern", "Edited", "Trash", "RecordOpen", "RecordClosed"};
        for (int32_t i = 0; i < I::kBitmapCount; ++i)
            names[I::getSharedBitmap(i)] = shared[i];
    }
    void drawBitmapAt(UBitmap* bitmap, const UPoint& p, int32_t mode) override
    {
        // A bitmap that was never named gets an empty name from the map, so its call reads like "
        // 103,28 mode 3" and fails the comparison instead of passing as a known one.
        calls.push_back(names[bitmap] + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " mode " +
                        std::to_string(mode));
    }
    std::map<UBitmap*, std::string> names;
};

// A clip with one status bitmap of its own, 4 wide and 6 high.
class MarkedClip : public PAudioClip {
public:
    // The clip owns the reference that `new` gives and drops it in the destructor. A test may
    // therefore keep the raw pointer only as long as the clip lives.
    explicit MarkedClip(FNPath* path) : PAudioClip(path), mark(new UBitmap(UPoint(4, 6))) {}
    ~MarkedClip() override { mark->release(); }
    bool getStatusBitmaps(CmLinkedList& list) override { return list.addLast(mark); }
    UBitmap* mark;
};

// Each test gets a fresh informer over the base fixture's pool. The tests call it directly or
// through `draw`, which turns one cell into a list of strings that can be compared whole.
class PoolInformerTest : public testing::PoolPartTest {
protected:
    void SetUp() override
    {
        // The base comes first because the informer is built over the pool it provides.
        PoolPartTest::SetUp();
        // The region icon, as code gives the skin a bitmap; the shared bitmaps are made
        // again with it.
        UIDescription* skin = UIWizard::instance().getDescription();
        auto* bitmap = new UBitmap(UPoint(4, 6));
        skin->addBitmap("bmRegionObject", bitmap);
        bitmap->release();
        // The skin must be current before the shared bitmaps are dropped, or they could be made
        // again from whatever skin was current earlier.
        UIDescription::setCurrent(skin);
        I::releaseBitmaps();
        I::registerColumns();
        informer = new I(pool);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the informer goes while the pool it was built over still exists.
        informer->release();
        UIDescription::setCurrent(nullptr);
        PoolPartTest::TearDown();
    }
    // Draws one cell and returns the recorded calls in drawing order. The device is new for each
    // call, so nothing from an earlier cell is left in the result, and an empty list means that
    // nothing visible was drawn.
    Calls draw(GTreeEntry* entry, int32_t column, const URect& cell = URect(100, 20, 300, 36))
    {
        BitmapDevice device;
        // In tests without a marked clip this names the null pointer, which changes nothing for
        // the bitmaps that are really drawn.
        device.names[markBitmap] = "Mark";
        informer->drawCell(entry, &device, cell, column, 0);
        Calls out;
        // Searching backwards from position 0 can match only at the start, so this drops calls
        // that begin with "set" and keeps one that merely contains it.
        for (const std::string& call : device.calls)
            if (call.rfind("set", 0) != 0) // the settings say nothing of where things go
                out.push_back(call);
        return out;
    }

    I* informer = nullptr;
    // Borrowed from the clip under test, which releases it. It has to be set before `draw` for the
    // mark to appear by name.
    UBitmap* markBitmap = nullptr;
};

TEST_F(PoolInformerTest, ThePrototypeHoldsTheNineColumnsAndTheViewGetsACopy)
{
    UColumnList* prototype = I::getPrototype();
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->getFlags(), 31);
    struct Expected {
        const char* title;
        int32_t width, minWidth;
        bool sortable;
    };
    // The index in this table is also the expected column number, so the rows must stay in number
    // order.
    const Expected expected[] = {{"Media", 150, 50, true}, {"Used", 35, 10, true},         {"Status", 50, 50, false},
                                 {"Info", 250, 50, true},  {"Type", 35, 20, true},         {"Date", 70, 50, true},
                                 {"Origin Time", 80, 50, true}, {"Image", 150, 50, false}, {"Path", 350, 30, true}};
    ASSERT_EQ(prototype->countColumns(), 9);
    for (int32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        UColumn* column = prototype->getColumnAt(i);
        EXPECT_EQ(column->getNumber(), i);
        EXPECT_STREQ(column->getName().text(), expected[i].title);
        EXPECT_EQ(column->getWidth(), expected[i].width);
        EXPECT_EQ(column->getMinWidth(), expected[i].minWidth);
        EXPECT_EQ(column->hasFlag(UColumn::kSortable), expected[i].sortable);
        EXPECT_TRUE(column->hasFlag(UColumn::kHideable));
        EXPECT_TRUE(column->isShown());
    }

    // The view's list is emptied first and takes the prototype's columns, options and sort.
    prototype->setColumnWidth(I::kPath, 222);
    prototype->setColumnShown(I::kType, false);
    prototype->setSortingColumn(4);
    Ref<UColumnList> list(new UColumnList());
    // A column the prototype does not have. If the list were filled without being emptied, the
    // count below would be 10 and not 9.
    list->addColumn(10, "Old", 5, 0);
    EXPECT_TRUE(informer->getColumns(nullptr, list.get(), false));
    ASSERT_EQ(list->countColumns(), 9);
    EXPECT_EQ(list->getFlags(), 31);
    EXPECT_EQ(list->getSortingColumn(), 4);
    EXPECT_EQ(list->findColumn(I::kPath)->getWidth(), 222);
    EXPECT_FALSE(list->findColumn(I::kType)->isShown());
    EXPECT_FALSE(list->findColumn(I::kImage)->hasFlag(UColumn::kSortable));
    EXPECT_FALSE(informer->getColumns(pool->getTrashFolder(), list.get(), true)) << "only the table's own list";
}

TEST_F(PoolInformerTest, AStoredSectionOfAnotherVersionIsReplacedAndOneOfVersionSixKept)
{
    struct Case {
        int32_t version;
        int32_t pathWidth;
    };
    // Stored widths are 99 for the path, the default is 350. Versions 5 and 7 must both end at
    // 350, so a newer section is rejected just like an older one, and only 6 keeps its 99.
    for (const Case c : {Case{5, 350}, Case{7, 350}, Case{6, 99}}) {
        SCOPED_TRACE(c.version);
        // SetUp has already registered columns, and so has the case before. Without this removal
        // the informer might find that section and not the one stored below.
        FDefaultPool::removeSection(I::kSection, I::kSectionVersion);
        auto* stored = new UColumnList(I::kListOptions);
        for (int32_t i = 0; i < 9; ++i)
            stored->addColumn(i == I::kPath ? 99 : 40, "Stored", 10, 0);
        FDefaultPool::setObject(I::kSection, I::kColumnKey, stored, c.version);
        I::registerColumns();
        UColumnList* prototype = I::getPrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->findColumn(I::kPath)->getWidth(), c.pathWidth);
        FDefaultPool::removeSection(I::kSection, c.version);
    }
}

TEST_F(PoolInformerTest, EachColumnOfEachRowKindDrawsWhatItShows)
{
    // With 0 frames the clip has no file on disk, which the cases below rely on for the question
    // marks and the empty date. The 400 frames of the other clip set the scale of the region
    // image.
    PAudioClip* missing = clip("Library/Audio/missing.wav", 0);
    PAudioClip* present = clip("Library/Audio/take.wav", 400);
    present->addUser(nullptr);
    present->addUser(nullptr);
    // Zero is a real origin time and must be drawn, while a negative one means that there is none.
    // Both are set so that a check for "not zero" in place of "not negative" would fail.
    present->setOriginTime(0.0);
    missing->setOriginTime(-1.0);
    auto* marker = new MRegionMarker(100.0, 200.0, "Verse");
    test::addEventTo(present, marker);
    // The tree takes over the region's reference.
    auto* region = new PRegionClip(present, marker);
    GTreeEntry* regionRow = pool->getTree()->insertEntry(entryOf(present), region, "Verse");
    ASSERT_NE(regionRow, nullptr);
    // The origin and path texts are taken from the informer's own formatters. The cases then check
    // which text goes where, and do not depend on the time format or the temporary folder.
    CmStr zero;
    I::getOriginText(0.0, zero);
    CmStr path;
    I::getPathText(present, path);
    // Has to match the default cell of `draw`, since the cases pass no cell of their own.
    const std::string cell = "100,20,300,36";

    struct Case {
        const char* name;
        GTreeEntry* row;
        int32_t column;
        Calls calls;
    };
    // For the region image the frame takes one pixel on each side, leaving 101 to 299. Frame 100
    // is at 100 * 198 / 400 = 49, so the left shade ends at 101 + 49 = 150; frame 300 is at 148,
    // so the right one starts at 249.
    const Case cases[] = {
        {"title column is the view's", entryOf(present), I::kMedia, {}},
        {"used twice", entryOf(present), I::kUsed, {"drawTextInRect 2 103,20,300,36"}},
        {"unused shows nothing", entryOf(missing), I::kUsed, {}},
        // A pool without a folder cannot tell where its files lie: they count as extern.
        {"missing file", entryOf(missing), I::kStatus, {"drawTextInRect ? 103,20,300,36", "Extern 115,28 mode 3"}},
        {"present file", entryOf(present), I::kStatus, {"Extern 103,28 mode 3"}},
        {"missing path", entryOf(missing), I::kPath, {"drawTextInRect ??? " + cell}},
        {"present path", entryOf(present), I::kPath, {"drawTextInRect " + std::string(path.text()) + " " + cell}},
        {"origin 0 shows zero", entryOf(present), I::kOriginTime, {"drawTextInRect " + std::string(zero.text()) + " " + cell}},
        {"negative origin shows nothing", entryOf(missing), I::kOriginTime, {}},
        {"image without a waveform: the frame", entryOf(present), I::kImage, {"frameRect " + cell}},
        {"region info", regionRow, I::kInfo, {"drawTextInRect Start Position 100  End 300 (Frames) " + cell}},
        {"region used", regionRow, I::kUsed, {}},
        {"region status", regionRow, I::kStatus, {}},
        {"region type", regionRow, I::kType, {}},
        {"region date", regionRow, I::kDate, {}},
        {"region path", regionRow, I::kPath, {}},
        // 400 frames over the 198 inner pixels: frames 100..300 are pixels 49..148; both sides shaded.
        {"region image", regionRow, I::kImage, {"frameRect " + cell, "fillRect 101,21,150,35", "fillRect 249,21,299,35"}},
        {"plain folder status", pool->getVideoFolder(), I::kStatus, {}},
        {"record folder's other column", pool->getAudioFolder(), I::kInfo, {}},
        {"record folder status", pool->getAudioFolder(), I::kStatus, {"drawTextInRect Record " + cell}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.row, c.column), c.calls);
    }
    // The texts that come from the item itself.
    for (const int32_t column : {I::kInfo, I::kType, I::kDate}) {
        // These texts depend on the item and its file, so only their form is checked: exactly one
        // call, and that call draws text.
        SCOPED_TRACE(column);
        const Calls calls = draw(entryOf(present), column);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind("drawTextInRect ", 0), 0u);
    }
    EXPECT_TRUE(draw(entryOf(missing), I::kDate).empty()) << "no file, no date";
    // Balances the two users added above, so the clip is not still counted as used when the
    // fixture takes the pool down.
    present->removeUser(nullptr);
    present->removeUser(nullptr);
}

TEST_F(PoolInformerTest, TheStatusStripStepsAfterTheTextAndEachBitmap)
{
    // Gives the pool a folder, without which the files inside it would count as extern too and the
    // "recorded" and "plain" cases could not be told apart.
    makeLibrary();
    std::filesystem::create_directories(folder / "Elsewhere");
    // Outside the pool's folder, recorded: the extern mark wins over the recorded one.
    PAudioClip* outside = clip("Elsewhere/a.wav", 10);
    outside->setMediaFlags(PMediaDescriptor::kRecorded, true);
    PAudioClip* recorded = clip("Library/Audio/r.wav", 10);
    recorded->setMediaFlags(PMediaDescriptor::kRecorded, true);
    PAudioClip* inside = clip("Library/Audio/plain.wav", 10);
    // A missing file outside, with a bitmap of its own after the pool's marks.
    Ref<FNPath> gonePath(test::nativePath(folder / "Elsewhere/gone.wav"));
    Ref<MarkedClip> gone(new MarkedClip(gonePath.get()));
    // Lets `draw` name this bitmap. The clip's own reference is held by `gone` until the test
    // ends.
    markBitmap = gone->mark;
    pool->addMedia(gone.get());
    // In the lower cell the middle is 0 + 3 / 2 = 1 in whole numbers, so the 6 high mark starts at
    // 1 - 3 = -2. The position is not held to the cell's top edge.
    struct Case {
        const char* name;
        PMediaDescriptor* item;
        URect cell;
        Calls calls;
    };
    // The skin's marks are not resolved here (0 × 0): each still moves x by 3. The 4 × 6
    // mark is centred: 20 + 16 / 2 - 6 / 2 = 25.
    const Case cases[] = {
        {"extern", outside, URect(100, 20, 300, 36), {"Extern 103,28 mode 3"}},
        {"recorded", recorded, URect(100, 20, 300, 36), {"Recorded 103,28 mode 3"}},
        {"plain", inside, URect(100, 20, 300, 36), {}},
        // "?" is 7 wide on the recording device: 103 + 7 + 5, then + 0 + 3.
        {"missing with its own mark", gone.get(), URect(100, 20, 300, 36),
         {"drawTextInRect ? 103,20,300,36", "Extern 115,28 mode 3", "Mark 118,25 mode 3"}},
        {"on a cell lower than the mark", gone.get(), URect(0, 0, 50, 3),
         {"drawTextInRect ? 3,0,50,3", "Extern 15,1 mode 3", "Mark 18,-2 mode 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(entryOf(c.item), I::kStatus, c.cell), c.calls);
    }
}

TEST_F(PoolInformerTest, ALibraryShowsNoRecordFolderAndTheTrashHasItsIcon)
{
    CmObject* icon = nullptr;
    EXPECT_TRUE(informer->getEntryIcon(pool->getAudioFolder(), true, icon));
    EXPECT_EQ(icon, I::getSharedBitmap(I::kRecordOpen));
    EXPECT_TRUE(informer->getEntryIcon(pool->getAudioFolder(), false, icon));
    EXPECT_EQ(icon, I::getSharedBitmap(I::kRecordClosed));
    EXPECT_TRUE(informer->getEntryIcon(pool->getTrashFolder(), false, icon));
    EXPECT_EQ(icon, I::getSharedBitmap(I::kTrashFolder));
    // The variable still holds the trash icon from the call before, so the null check below proves
    // that a refusal also clears the result.
    EXPECT_FALSE(informer->getEntryIcon(pool->getVideoFolder(), false, icon));
    EXPECT_EQ(icon, nullptr) << "the view's standard folder icon";

    // The pool becomes a library after the informer was built, so the informer has to ask for this
    // state at each call and must not keep it from construction.
    makeLibrary();
    ASSERT_TRUE(informer->isLibrary());
    EXPECT_FALSE(informer->getEntryIcon(pool->getAudioFolder(), true, icon));
    EXPECT_TRUE(draw(pool->getAudioFolder(), I::kStatus).empty()) << "no \"Record\" label";
    EXPECT_TRUE(informer->getEntryIcon(pool->getTrashFolder(), false, icon));
}

TEST_F(PoolInformerTest, RegionRowsTakeTheirMarkersNameAndTheRegionIcon)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    auto* marker = new MRegionMarker(10.0, 20.0, "Chorus");
    test::addEventTo(take, marker);
    Ref<PRegionClip> named(new PRegionClip(take, marker));
    // Made from a plain range without a marker, so there is no name to take as title.
    Ref<PRegionClip> unnamed(new PRegionClip(take, nullptr, 0, 5));
    CmStr title;
    EXPECT_TRUE(informer->getTitle(named.get(), title));
    EXPECT_STREQ(title.text(), "Chorus");
    EXPECT_FALSE(informer->getTitle(unnamed.get(), title)) << "a region without a marker has no title";
    EXPECT_TRUE(informer->getTitle(take, title));
    EXPECT_STREQ(title.text(), "take");
    CmObject* icon = nullptr;
    EXPECT_EQ(informer->getIcon(named.get(), false, icon), 1);
    EXPECT_EQ(icon, UIDescription::getCurrent()->findBitmap("bmRegionObject"));
}

TEST_F(PoolInformerTest, SortKeysFallBackToTheTitleExceptThePath)
{
    PAudioClip* a = clip("Library/Audio/a.wav", 300);
    PAudioClip* b = clip("Library/Audio/b.wav", 100);
    PAudioClip* c = clip("Library/Audio/c.wav", 300);
    a->addUser(nullptr);
    b->setOriginTime(5.0);
    a->setOriginTime(5.0);
    c->setOriginTime(-1.0);
    // Another item over a's file: the same path text.
    Ref<PAudioClip> twin(new PAudioClip(static_cast<FNPath*>(a->getFile(0))));
    // The name sorts after "a", so a path comparison that fell back to the title would give -1 or
    // 1. The expected 0 in both directions shows that it does not.
    twin->setName("z twin");
    pool->addMedia(twin.get());
    GTreeEntry* folder = pool->getAudioFolder();
    // Only the sign of a comparison counts; its size is left open.
    auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    struct Case {
        int32_t column;
        PAudioClip* first;
        PAudioClip* second;
        int32_t order;
    };
    // The numbers behind the order: a has one user, b and c none; b has 100 frames, a and c 300;
    // the origin times are 5 for a and b and -1 for c, which therefore comes first.
    const Case cases[] = {
        {I::kMedia, a, b, -1},
        {I::kUsed, b, a, -1},      {I::kUsed, b, c, -1}, // both unused: the title
        {I::kInfo, b, a, -1},      {I::kInfo, a, c, -1}, // equal lengths: the title
        {I::kOriginTime, c, a, -1}, {I::kOriginTime, a, b, -1},
        {I::kStatus, c, a, 1},     {I::kImage, a, b, -1}, // no key: the title
        {I::kPath, a, b, -1},      {I::kPath, a, twin.get(), 0}, {I::kPath, twin.get(), a, 0},
        {I::kType, a, b, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.column) + " " + k.first->getName().text() + " " + k.second->getName().text());
        // The key sits on the parent folder and is the column number plus one, because its sign
        // carries the direction and column 0 could not have one. Column 0 is thus 1 ascending and
        // -1 descending.
        folder->setSortKey(int16_t(k.column + 1));
        EXPECT_EQ(sign(informer->compareEntries(entryOf(k.first), entryOf(k.second))), k.order);
        folder->setSortKey(int16_t(-(k.column + 1)));
        EXPECT_EQ(sign(informer->compareEntries(entryOf(k.first), entryOf(k.second))), k.order)
            << "the direction is the tree's to apply";
    }
    a->removeUser(nullptr);
}

TEST_F(PoolInformerTest, FittingSetsTheFixedWidthsAndMeasuresTheVisibleRows)
{
    testing::UDocWindow* window = open<testing::UDocWindow>(URect(20, 20, 620, 320), "pool");
    auto* viewer = new GTreeViewer(URect(0, 0, 600, 300), informer, 0);
    window->addChild(viewer);
    // This is the viewer's own list, so the changes below leave the shared prototype alone.
    UColumnList* columns = viewer->getColumnList();
    ASSERT_NE(columns, nullptr);
    columns->setColumnShown(I::kType, false);
    // A width that neither the prototype nor the fitting would give, so finding it afterwards
    // shows that the hidden column was passed over.
    columns->setColumnWidth(I::kType, 77);
    // No rows: only the fixed widths and the origin time's day width change.
    informer->fitColumnWidths();
    auto width = [columns](int32_t number) { return columns->findColumn(number)->getWidth(); };
    // The tree viewer keeps its title column as wide as its rows need.
    EXPECT_EQ(width(I::kMedia), std::max(60, columns->findColumn(I::kMedia)->getMinWidth()));
    EXPECT_EQ(width(I::kUsed), 30);
    EXPECT_EQ(width(I::kStatus), 50);
    EXPECT_EQ(width(I::kInfo), 250);
    EXPECT_EQ(width(I::kDate), 70);
    EXPECT_EQ(width(I::kPath), 350);
    EXPECT_EQ(width(I::kImage), 150);
    EXPECT_EQ(width(I::kType), 77) << "hidden";
    // Depends on the font, so no number is expected. It is kept to show that later fittings with
    // rows give the same width.
    const int32_t dayWidth = width(I::kOriginTime);
    EXPECT_GT(dayWidth, 0);

    // A row in the expanded audio folder widens "Path"; one in a collapsed folder does not.
    clip("Library/Audio/take.wav", 100);
    pool->getTree()->setExpanded(pool->getAudioFolder(), true);
    informer->fitColumnWidths();
    const int32_t pathWidth = width(I::kPath);
    // The measured path may be narrower or wider than the default, so only a change is required.
    EXPECT_NE(pathWidth, 350);
    EXPECT_EQ(width(I::kOriginTime), dayWidth);
    EXPECT_EQ(width(I::kImage), 150);
    GTreeEntry* deep = pool->getTree()->addEntry(pool->getVideoFolder(), "Deep");
    // The long folder name makes this path clearly wider than the first row's, so measuring the
    // row by mistake would show in the width.
    std::filesystem::create_directories(folder / "Library/a very long folder name that no other row has/x");
    clip("Library/a very long folder name that no other row has/x/long.wav", 100, deep);
    pool->getTree()->setExpanded(pool->getVideoFolder(), false);
    informer->fitColumnWidths();
    EXPECT_EQ(width(I::kPath), pathWidth) << "collapsed rows are not measured";
    // Both the video folder and "Deep" have to be open, since a row is visible only when every
    // folder above it is expanded.
    pool->getTree()->setExpanded(pool->getVideoFolder(), true);
    pool->getTree()->setExpanded(deep, true);
    informer->fitColumnWidths();
    EXPECT_GT(width(I::kPath), pathWidth) << "now shown";
    // The viewer still uses the informer, so the window is closed and the pending work run before
    // TearDown releases the fixture's reference.
    window->close();
    run();
}

}} // namespace
} // namespace lumetra
