/*
 * Checks how numbered cursors are loaded from a resource store and cached, how the controller
 * takes over, shows and gives back a cursor, and how cursor files are decoded into 16 by 16
 * records. The fixtures point the default resource loader at a temporary folder; tests write
 * records there, ask UCursor for them by number or name, and compare handles and reference counts.
 * The cache and the default loader outlive a single test, so tests that fill the cache empty it
 * again, through the fixture or by their own call. The last test paints the expected pixels itself
 * and compares them with the composited desktop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/Toolbox.h"
#include "ui/draw/UResLoader.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UCursorArt.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A cursor resource record: 16 data rows, 16 mask rows (big-endian), hot spot v, h.
std::string cursorRecord(uint16_t data, uint16_t mask, int16_t v, int16_t h)
{
    std::string bytes;
    // High byte first, unlike the cursor files further down, which are little-endian: 0x1100 is
    // stored as 11 00.
    auto put16 = [&](uint16_t x) {
        bytes.push_back(char(x >> 8));
        bytes.push_back(char(x & 0xFF));
    };
    // The row number is added to the data so that the rows differ and a swapped or shifted row
    // shows: 0x1100 gives 0x1100 in row 0 and 0x110F in row 15. The mask is the same in all rows.
    for (int r = 0; r < 16; ++r)
        put16(uint16_t(data + r));
    for (int r = 0; r < 16; ++r)
        put16(mask);
    // Vertical comes before horizontal in the record. With these two values it is 32 + 32 + 4 = 68
    // bytes long.
    put16(uint16_t(v));
    put16(uint16_t(h));
    return bytes;
}

// The numbered cursors and the cache over a store of the test's own.
class Cursors : public WindowTest {
protected:
    Cursors()
    {
        // The folder has to exist before put() is called: an output stream creates a file but not
        // the directory above it.
        std::filesystem::create_directories(store / "CURS");
        UResLoader::getDefault().setFile(resources::openStore(store.path()));
    }
    ~Cursors() override
    {
        // The cached cursors go first, while the loader still has its file. Cursors left in the
        // cache would answer for the same numbers in the next test, which has another store.
        UCursor::releaseAll();
        UResLoader::getDefault().setFile(0);
        resources::resetForTesting();
    }
    void put(int32_t number, const std::string& bytes)
    {
        // Binary mode matters: row 10 of a 0x1100 record is 0x110A, and a text stream may expand
        // its 0x0A byte on some platforms. The temporary stream closes at the end of the
        // statement, so the file is complete when put() returns.
        std::ofstream(store / ("CURS/" + std::to_string(number) + ".curs"), std::ios::binary) << bytes;
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so the folder exists for as long as the loader may read from it.
    TempFolder store;
};

// A theme number n stands for resource 1000 + n, while a cursor with its own loader uses the
// number as it is. Resources 1011 and 11 therefore hold different data, so the first row tells
// which one was loaded.
TEST_F(Cursors, NumberedCursorsLoadTheirResourceAndAreCachedByNumberAndLoader)
{
    put(1011, cursorRecord(0x1100, 0xFFFF, 3, 12));
    put(11, cursorRecord(0x0B00, 0x0F0F, 1, 2));
    // One byte short of the 68 a record needs: the damaged resource for number 5. Number 6 has no
    // file at all.
    put(1005, std::string(67, 'x'));

    // The caller receives a reference of its own with each call and has to release it, whether the
    // cursor was just loaded or came from the cache.
    UCursor* pencil = UCursor::getThemeCursor(11);
    ASSERT_TRUE(pencil->hasHandle());
    EXPECT_EQ(pencil->getResourceNumber(), 1011);
    EXPECT_EQ(pencil->getHandle()->data[0], 0x1100);
    EXPECT_EQ(pencil->getHandle()->data[15], 0x110F);
    EXPECT_EQ(pencil->getHandle()->mask[7], 0xFFFF);
    // The point is built as horizontal, vertical, while the record was written as vertical 3,
    // horizontal 12.
    EXPECT_EQ(pencil->getHandle()->hotSpot, raster::pt(12, 3));
    UCursor* again = UCursor::getThemeCursor(11);
    EXPECT_EQ(again, pencil);
    again->release();
    pencil->release();
    // Reading the count after both releases is valid because the cache still holds the cursor.
    EXPECT_EQ(pencil->getRetainCount(), 1) << "the cache keeps its reference";

    // A resource cursor of the same number without a loader shares the numbered entry.
    UCursor* shared = UCursor::getCursor(11, nullptr);
    EXPECT_EQ(shared, pencil);
    shared->release();
    // With a loader of its own it is another entry, loading resource 11 itself.
    UResLoader loader(UResLoader::getDefault().getFile());
    // The loader reads the same file as the default one, so the new entry can come only from the
    // loader being part of the cache key.
    UCursor* own = UCursor::getCursor(11, &loader);
    EXPECT_NE(own, pencil);
    ASSERT_TRUE(own->hasHandle());
    EXPECT_EQ(own->getHandle()->data[0], 0x0B00);
    own->release();

    // Missing and damaged resources give cursors without handle.
    for (int32_t number : {5, 6}) {
        // A failed load still gives a cursor object, not null, and the caller owes it a release
        // like any other.
        UCursor* none = UCursor::getThemeCursor(number);
        EXPECT_FALSE(none->hasHandle()) << number;
        none->release();
    }
}

// The store is empty here, so these cursors have no handles. They take up cache entries all the
// same, which is all that growth and reference counting need.
TEST_F(Cursors, TheCacheGrowsTenAtATimeAndReleasesEverythingAtTheEnd)
{
    std::vector<UCursor*> cursors;
    for (int32_t n = 0; n < 11; ++n) {
        cursors.push_back(UCursor::getThemeCursor(n));
        // Entries 0 to 9 fit the first ten places; adding the eleventh, n = 10, raises the
        // capacity to 20.
        EXPECT_EQ(UCursor::getCacheCapacity(), n < 10 ? 10 : 20) << n;
    }
    EXPECT_EQ(UCursor::getCacheSize(), 11);

    // A skin's cursor in place of a numbered one: the old one is given back.
    auto* skin = new UCursor();
    UCursor::setThemeCursor(3, skin);
    // The cache gave up its reference to the old cursor, which leaves the one the test got from
    // getThemeCursor.
    EXPECT_EQ(cursors[3]->getRetainCount(), 1);
    // One reference from new and one that the cache took for itself; setThemeCursor does not take
    // over the caller's.
    EXPECT_EQ(skin->getRetainCount(), 2);
    UCursor* three = UCursor::getThemeCursor(3);
    EXPECT_EQ(three, skin);
    three->release();
    skin->release();
    cursors[3]->release();
    // Marks the cursor as already given back, so the loop at the end skips it instead of releasing
    // it twice.
    cursors[3] = nullptr;

    // The test's references outlive the cache, to see the cache's go.
    UCursor::releaseAll();
    EXPECT_EQ(UCursor::getCacheSize(), 0);
    for (UCursor* c : cursors)
        if (c) {
            // Each cursor had two references, the cache's and the test's. A count of 1 shows that
            // releaseAll gave back exactly one.
            EXPECT_EQ(c->getRetainCount(), 1);
            c->release();
        }
}

TEST_F(Cursors, TheProgramsDesignsAreTheNumberedCursorsOfTheStore)
{
    std::string error;
    // The files are written after the fixture opened the store, so the lookups below have to find
    // resources added since then.
    ASSERT_TRUE(cursorart::writeStore(store.path(), error)) << error;
    std::vector<ui::Cursor> seen;
    for (int32_t n = 0; n < cursorart::kCount; ++n) {
        SCOPED_TRACE(UCursor::getCursorName(n));
        const ui::Cursor design = cursorart::design(n);
        // Goes from number to name and back to a number, so a name that stands at the wrong place
        // gives the wrong design below.
        UCursor* cursor = UCursor::getNamedCursor(UCursor::getCursorName(n));
        ASSERT_TRUE(cursor->hasHandle());
        EXPECT_EQ(*cursor->getHandle(), design);
        cursor->release();
        // A data bit without its mask bit would invert the screen. Data 0x8001 with mask 0x8000,
        // for example, leaves 0x0001 and fails.
        for (size_t r = 0; r < 16; ++r)
            EXPECT_EQ(design.data[r] & ~design.mask[r], 0) << "no inverting pixels, row " << r;
        // Bit 15 is the leftmost column, so a hot spot at column 3 tests bit 0x1000 of its row.
        // The hot spot has to lie within 0 to 15 both ways for the row index and the shift to make
        // sense.
        const uint16_t hot = design.mask[size_t(design.hotSpot.v)] & uint16_t(0x8000u >> design.hotSpot.h);
        EXPECT_NE(hot, 0) << "the hot spot lies on the cursor";
        // Compares the whole record, hot spot included, with all the designs before it.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), design), seen.end()) << "a design of its own";
        seen.push_back(design);
    }
    // Number 19 has no resource.
    UCursor* beyond = UCursor::getThemeCursor(19);
    EXPECT_FALSE(beyond->hasHandle());
    beyond->release();

    // A store that cannot be made fails with the reason.
    std::ofstream(store / "file") << "x";
    // The path names a plain file, so no directory can be made there. The reason has to mention
    // the path.
    EXPECT_FALSE(cursorart::writeStore(store / "file", error));
    EXPECT_NE(error.find("file"), std::string::npos) << error;
}

TEST(CursorNames, TheNineteenNamesAndNothingElse)
{
    const char* names[] = {"arrow",         "thin-cross",       "beam",           "cross", "pointhand",
                           "movehand",      "size-horizontal",  "size-vertical",  "split-horizontal",
                           "split-vertical", "wait",            "pencil",         "erasor", "scissor",
                           "brush",         "magnifier",        "paint",          "mute",  "speaker"};
    // The position in the table is the theme number, so reordering the names would change which
    // resource a name loads: "erasor" is 12 and "pencil" is 11.
    for (int32_t i = 0; i < 19; ++i) {
        EXPECT_EQ(UCursor::findCursorName(names[i]), i);
        EXPECT_STREQ(UCursor::getCursorName(i), names[i]);
    }
    // The comparison is exact. A different spelling, a capital, an empty text, a trailing blank
    // and a mere beginning of a name all have to miss.
    for (const char* other : {"eraser", "Arrow", "", "speaker ", "arro"})
        EXPECT_EQ(UCursor::findCursorName(other), -1) << other;
    EXPECT_EQ(UCursor::findCursorName(nullptr), -1);
    EXPECT_EQ(UCursor::getCursorName(-1), nullptr);
    EXPECT_EQ(UCursor::getCursorName(19), nullptr);
    // An unknown name gives null, unlike a known number without a resource, which gives a cursor
    // without handle.
    EXPECT_EQ(UCursor::getNamedCursor("eraser"), nullptr);
    UCursor* erasor = UCursor::getNamedCursor("erasor");
    UCursor* twelve = UCursor::getThemeCursor(12);
    // Name and number lead to the same cache entry; each call still handed out its own reference.
    EXPECT_EQ(erasor, twelve);
    erasor->release();
    twelve->release();
    // This test runs without the Cursors fixture, so it has to empty the shared cache itself.
    UCursor::releaseAll();
}

// --- Setting the cursor ----------------------------------------------------------------------

class SettingCursors : public Cursors {
protected:
    SettingCursors()
    {
        // The base constructor has already made the folder and opened the store, so the records
        // can be written here, before the first lookup of either number.
        put(1011, cursorRecord(0x1100, 0xFFFF, 3, 12));
        put(1013, cursorRecord(0x1300, 0xFFFF, 4, 4));
        window = open<UDocWindow>(URect(100, 100, 400, 300), "window");
        view = new MouseView(URect(0, 0, 100, 100), "view", true, &journal);
        window->addChild(view);
    }
    // What the server displays, as opposed to what the controller has on record. The tests check
    // both, since the two can differ during a busy period.
    static const ui::Cursor& shown() { return ui::server().cursor(); }
    // Each call hands out a new reference, which setCursor then takes over; a caller that keeps
    // the result for itself has to release it.
    UCursor* pencil() { return UCursor::getThemeCursor(11); }
    UCursor* scissor() { return UCursor::getThemeCursor(13); }

    UDocWindow* window = nullptr;
    MouseView* view = nullptr;
};

TEST_F(SettingCursors, ACursorIsTakenOverShownAndReplaced)
{
    UCursor* p = pencil();
    // The reference passes to the controller, so the test does not release p afterwards. p stays
    // usable because the cache holds it too.
    ASSERT_TRUE(controller->setCursor(p, view));
    EXPECT_EQ(controller->getCursor(), p);
    EXPECT_EQ(shown(), *p->getHandle());
    EXPECT_EQ(p->getRetainCount(), 2) << "the cache's and the controller's";

    // The same cursor for the same owner: the second reference goes back, nothing changes.
    EXPECT_TRUE(controller->setCursor(pencil(), view));
    EXPECT_EQ(p->getRetainCount(), 2);

    // A cursor without handle fails and leaves the cursor in force.
    auto* empty = new UCursor();
    // Raises the count to 2, so that one reference can be handed over and the object is still
    // there to be examined after the refusal.
    empty->retain();
    EXPECT_FALSE(controller->setCursor(empty, view));
    EXPECT_EQ(empty->getRetainCount(), 1) << "the handed reference is given back";
    empty->release();
    EXPECT_EQ(controller->getCursor(), p);
    EXPECT_EQ(shown(), *p->getHandle());

    // Another cursor replaces it and the old reference goes.
    UCursor* s = scissor();
    // The view's own call reaches the same controller with the view as owner, as the owner check
    // further down shows.
    EXPECT_TRUE(view->setCursor(s));
    EXPECT_EQ(shown(), *s->getHandle());
    EXPECT_EQ(p->getRetainCount(), 1);

    // Re-applying shows the cursor in force again and changes nothing stored.
    ui::SetCursor(ui::standardCursor(2));
    // The direct SetCursor call changed the display behind the controller's back, so there is
    // something to restore. The re-apply value is a marker, not a cursor: the null owner passed
    // with it does not replace the stored one.
    EXPECT_TRUE(controller->setCursor(UController::reapplyCursor(), nullptr));
    EXPECT_EQ(shown(), *s->getHandle());
    EXPECT_EQ(controller->getCursor(), s);
    EXPECT_EQ(controller->getCursorOwner(), view);

    // None sets the arrow and gives back the cursor in force.
    EXPECT_TRUE(controller->setCursor(nullptr, nullptr));
    // Null is a valid request and succeeds; it differs from a cursor without handle, which fails.
    EXPECT_EQ(shown(), ui::arrowCursor());
    EXPECT_EQ(controller->getCursor(), nullptr);
    EXPECT_EQ(s->getRetainCount(), 1);
    // Re-applying without a cursor in force gives the arrow.
    ui::SetCursor(ui::standardCursor(2));
    EXPECT_TRUE(controller->setCursor(UController::reapplyCursor(), nullptr));
    EXPECT_EQ(shown(), ui::arrowCursor());
}

TEST_F(SettingCursors, WhileTheDesktopOwnsTheCursorViewsCannotReplaceIt)
{
    UCursor* p = pencil();
    ASSERT_TRUE(controller->setCursor(p, desktop));
    UCursor* s = scissor();
    // True here means that the call was dealt with, not that the cursor changed. The handed
    // reference is taken in either case.
    EXPECT_TRUE(controller->setCursor(s, view)) << "refused, yet answered true";
    EXPECT_EQ(s->getRetainCount(), 1);
    EXPECT_EQ(controller->getCursorOwner(), desktop);
    EXPECT_EQ(shown(), *p->getHandle());
    // Without an owner the change goes through.
    EXPECT_TRUE(controller->setCursor(scissor(), nullptr));
    // The call fetched the scissor anew, but the cache returned the same object, so s can be
    // compared with what is shown.
    EXPECT_EQ(shown(), *s->getHandle());
    EXPECT_EQ(p->getRetainCount(), 1);
}

TEST_F(SettingCursors, TheBusyWatchRefusesChangesUntilItEnds)
{
    UCursor* p = pencil();
    ASSERT_TRUE(controller->setCursor(p, view));
    // The busy state lies over the cursor in force without replacing it: p stays on record and
    // comes back when the state ends.
    controller->setBusyCursor(true);
    EXPECT_TRUE(UController::isBusyCursorForced());
    EXPECT_EQ(shown(), ui::standardCursor(4));

    UCursor* s = scissor();
    EXPECT_TRUE(controller->setCursor(s, view));
    EXPECT_EQ(s->getRetainCount(), 1) << "refused and given back";
    EXPECT_EQ(shown(), ui::standardCursor(4));
    // Even the request for no cursor is refused while busy, although it has no owner; p keeps its
    // place.
    EXPECT_TRUE(controller->setCursor(nullptr, nullptr));
    EXPECT_EQ(controller->getCursor(), p);
    // A view entering the mouse changes nothing while busy.
    auto* other = new UCursorView(URect(150, 100, 250, 200), scissor(), "other");
    window->addChild(other);
    // The point is on the desktop: window origin (100, 100) plus (160, 110), which lies inside the
    // new view's frame of 150 to 250 by 100 to 200.
    controller->updateMouseOver(UPoint(100 + 160, 100 + 110));
    EXPECT_EQ(controller->getCursor(), p);
    EXPECT_EQ(shown(), ui::standardCursor(4));

    // The re-apply value re-establishes the watch.
    ui::SetCursor(ui::arrowCursor());
    EXPECT_TRUE(controller->setCursor(UController::reapplyCursor(), nullptr));
    EXPECT_EQ(shown(), ui::standardCursor(4));
    EXPECT_TRUE(UController::isBusyCursorForced());

    // Off: the cursor in force before the busy period shows again.
    controller->setBusyCursor(false);
    EXPECT_FALSE(UController::isBusyCursorForced());
    EXPECT_EQ(shown(), *p->getHandle());
    // Ending a busy period that is already over has no effect, so callers need not keep count
    // here.
    controller->setBusyCursor(false);
    EXPECT_EQ(shown(), *p->getHandle());

    // Now the cursor view takes the cursor when the mouse enters it.
    controller->updateMouseOver(UPoint(100 + 160, 100 + 110));
    // The mouse is at the same point as in the refused attempt. That attempt must not have
    // recorded the view as entered, or no second entry would take place now.
    EXPECT_EQ(controller->getCursor(), s);
    EXPECT_EQ(controller->getCursorOwner(), other);
    EXPECT_EQ(shown(), *s->getHandle());
    // Gives back the reference fetched for the view's constructor; the view retained one of its
    // own.
    s->release();
}

TEST_F(SettingCursors, TheBusyServiceShowsTheWatchForItsOutermostScope)
{
    // Connects the general busy service to the controller. Without this the scopes below would not
    // reach the controller's cursor.
    UController::installBusyCursorBackend(true);
    UCursor* p = pencil();
    ASSERT_TRUE(controller->setCursor(p, view));
    {
        dialogs::BusyCursorScope outer;
        EXPECT_EQ(shown(), ui::standardCursor(4));
        {
            dialogs::BusyCursorScope inner;
            // The nested scope changes nothing visible, neither when it starts nor when it ends;
            // the outermost one decides.
            EXPECT_TRUE(UController::isBusyCursorForced());
        }
        EXPECT_TRUE(UController::isBusyCursorForced()) << "the outer scope still runs";
        EXPECT_EQ(shown(), ui::standardCursor(4));
    }
    EXPECT_FALSE(UController::isBusyCursorForced());
    EXPECT_EQ(shown(), *p->getHandle());
    // The connection is static and would otherwise still be in place for the tests that follow.
    UController::installBusyCursorBackend(false);
}

TEST_F(SettingCursors, ACursorViewWithoutCursorDoesNotClaimTheMouse)
{
    auto* bare = new UCursorView(URect(150, 100, 250, 200), nullptr, "bare");
    window->addChild(bare);
    // False tells the caller that the view did not take the mouse.
    EXPECT_FALSE(bare->onMouseEnter(UPoint(1, 1)));
    UCursor* empty = new UCursor();
    auto* broken = new UCursorView(URect(150, 0, 250, 90), empty, "broken");
    // The view holds its own reference, so the creator's can go at once.
    empty->release();
    window->addChild(broken);
    EXPECT_FALSE(broken->onMouseEnter(UPoint(1, 1))) << "a cursor without handle cannot be set";
    // The remaining reference is the view's: the failed attempt neither kept an extra one nor used
    // up the view's.
    EXPECT_EQ(empty->getRetainCount(), 1);
}

// --- Cursor files ----------------------------------------------------------------------------

struct CursorFile {
    // One directory entry; the offset counts from the start of the file, not from the end of the
    // directory.
    struct Entry {
        uint8_t width, height;
        uint16_t hotX, hotY;
        uint32_t offset;
    };
    // Type 2 marks a cursor file and type 1 an icon file, which has the same layout.
    uint16_t reserved = 0, type = 2;
    std::vector<Entry> entries;
    std::vector<uint8_t> tail; // image bytes, placed after the directory

    // Builds the file in order: a header of 6 bytes, 16 bytes for each entry, then the tail. One
    // entry therefore puts the tail at offset 22 and two put it at 38; the offsets in the entries
    // have to be chosen to match.
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        auto put16 = [&](uint16_t v) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        };
        // Low half first, so 0x12345678 becomes 78 56 34 12.
        auto put32 = [&](uint32_t v) {
            put16(uint16_t(v));
            put16(uint16_t(v >> 16));
        };
        put16(reserved);
        put16(type);
        put16(uint16_t(entries.size()));
        for (const Entry& e : entries) {
            out.push_back(e.width);
            out.push_back(e.height);
            out.push_back(2);
            out.push_back(0);
            put16(e.hotX);
            put16(e.hotY);
            // The image size is 304 bytes, for header, two colours and two masks of 128 bytes. It
            // is written the same for all entries, whatever width they claim.
            put32(40 + 8 + 256);
            put32(e.offset);
        }
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
};

// A 32 × 32 image: header and colour table, then the XOR and AND masks, bottom row first.
// Picture row 0 holds the pixel kinds: AND 0 / XOR 0, AND 0 / XOR 1, AND 1 / XOR 1, AND 1 /
// XOR 0 in columns 0-3 (every other pixel transparent); picture row 15 has AND 0 at
// column 15 only, to show the rows are turned.
std::vector<uint8_t> image()
{
    // One bit for each pixel makes 4 bytes a row and 32 × 4 = 128 bytes a mask. The AND mask
    // starts as all ones and the XOR mask as zeros, so the picture is transparent until bits are
    // changed.
    std::vector<uint8_t> xorMask(128, 0), andMask(128, 0xFF);
    // Turns a picture row into its byte offset: row 0 is stored last, at 31 × 4 = 124, and row 15
    // at 64.
    auto row = [](int pictureRow) { return (31 - pictureRow) * 4; };
    xorMask[size_t(row(0))] = 0x60;        // columns 1, 2
    andMask[size_t(row(0))] = 0x3F;        // columns 0, 1 opaque
    // The second byte of a row covers columns 8 to 15, so clearing its lowest bit opens column 15
    // alone.
    andMask[size_t(row(15) + 1)] = 0xFE;   // column 15 opaque
    // Sized once and filled in place: GCC 12 misreads inserts that grow it (-Warray-bounds).
    std::vector<uint8_t> out(48 + xorMask.size() + andMask.size(), 0xAB);
    // The masks start after 48 bytes of header and colours. Those bytes keep the filler 0xAB, so
    // the decoder has to find the masks by position and not by reading the header.
    std::copy(xorMask.begin(), xorMask.end(), out.begin() + 48);
    std::copy(andMask.begin(), andMask.end(), out.begin() + 48 + long(xorMask.size()));
    return out;
}

UCursor::Decoded decode(const std::vector<uint8_t>& bytes, ui::Cursor& record)
{
    FMemoryStream stream(const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size()));
    return UCursor::decodeCursorFile(stream, record);
}

TEST(CursorFiles, TheFirst32By32ImageBecomesTheRecord)
{
    CursorFile file;
    const uint32_t imageAt = 6 + 2 * 16;
    // The smaller image comes first and has another hot spot, so taking the first entry without
    // looking at its size would give (1, 1) in place of (5, 9).
    file.entries = {{16, 16, 1, 1, imageAt}, {32, 32, 5, 9, imageAt}};
    file.tail = image();
    ui::Cursor record;
    ASSERT_EQ(decode(file.bytes(), record), UCursor::Decoded::kRecord);
    // Black (data 1, mask 1) where AND is 0 whatever XOR; white (0, 1) for AND 1 XOR 1;
    // transparent (0, 0) for AND 1 XOR 0.
    EXPECT_EQ(record.data[0], 0xC000);
    // For the first byte, data is the inverted AND mask, and mask adds the XOR bits to it: AND
    // 0x3F gives 0xC0, and 0xC0 with XOR 0x60 gives 0xE0.
    EXPECT_EQ(record.mask[0], 0xE000);
    // Picture row 15 is the last one that fits the record: the top left 16 by 16 pixels of the
    // larger image are used.
    EXPECT_EQ(record.data[15], 0x0001);
    EXPECT_EQ(record.mask[15], 0x0001);
    // The rows between are blank, so a row landing in the wrong place would show here.
    for (int r = 1; r < 15; ++r) {
        EXPECT_EQ(record.data[size_t(r)], 0) << r;
        EXPECT_EQ(record.mask[size_t(r)], 0) << r;
    }
    EXPECT_EQ(record.hotSpot, raster::pt(5, 9)) << "vertical 9, horizontal 5";

    FMemoryStream empty;
    UCursor nothing(empty);
    EXPECT_FALSE(nothing.hasHandle()) << "an empty stream";
}

// Two kinds of failure are told apart. A file that is not a cursor file, or whose directory or
// masks run past its end, gives no cursor; a readable one without a 32 by 32 image gives the
// arrow.
TEST(CursorFiles, DamagedOrForeignFilesGiveNoCursorOrTheArrow)
{
    const uint32_t imageAt = 6 + 16;
    struct Case {
        const char* what;
        uint16_t reserved, type;
        uint8_t width;
        uint32_t offset;
        int tailBytes; // how much of the image the file holds (-1: all)
        // Claiming 30 entries asks for 6 + 30 × 16 = 486 bytes of directory, while the file has 22
        // + 304 = 326, so it is refused although its first entry is good.
        int claimedEntries; // -1: as many as there are
        UCursor::Decoded expected;
    } cases[] = {
        {"whole", 0, 2, 32, imageAt, -1, -1, UCursor::Decoded::kRecord},
        {"reserved 1", 1, 2, 32, imageAt, -1, -1, UCursor::Decoded::kNone},
        {"an icon file", 0, 1, 32, imageAt, -1, -1, UCursor::Decoded::kNone},
        {"type 3", 0, 3, 32, imageAt, -1, -1, UCursor::Decoded::kNone},
        {"only 16 by 16", 0, 2, 16, imageAt, -1, -1, UCursor::Decoded::kArrow},
        {"33 wide", 0, 2, 33, imageAt, -1, -1, UCursor::Decoded::kArrow},
        {"no entries", 0, 2, 32, imageAt, -1, 0, UCursor::Decoded::kArrow},
        {"masks end one byte short", 0, 2, 32, imageAt, 48 + 255, -1, UCursor::Decoded::kNone},
        {"masks end at the last byte", 0, 2, 32, imageAt, 48 + 256, -1, UCursor::Decoded::kRecord},
        {"masks start one byte late", 0, 2, 32, imageAt + 1, 48 + 256, -1, UCursor::Decoded::kNone},
        {"offset far beyond", 0, 2, 32, 0xFFFFFFF0u, -1, -1, UCursor::Decoded::kNone},
        {"more entries claimed than the file holds", 0, 2, 32, imageAt, -1, 30, UCursor::Decoded::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CursorFile file;
        file.reserved = c.reserved;
        file.type = c.type;
        file.entries = {{c.width, 32, 1, 2, c.offset}};
        file.tail = image();
        if (c.tailBytes >= 0)
            file.tail.resize(size_t(c.tailBytes));
        std::vector<uint8_t> bytes = file.bytes();
        if (c.claimedEntries >= 0) {
            // Bytes 4 and 5 hold the entry count, low byte first, so changing byte 4 is enough for
            // these small numbers. With a count of 0 the 16 bytes of the single entry are removed
            // too.
            bytes[4] = uint8_t(c.claimedEntries);
            if (c.claimedEntries == 0)
                bytes.erase(bytes.begin() + 6, bytes.begin() + 22);
        }
        ui::Cursor record;
        EXPECT_EQ(decode(bytes, record), c.expected);

        // A new stream, because decoding has already moved the position of the other one.
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        UCursor* cursor = UCursor::createFromStream(stream);
        // The arrow counts as a cursor with a handle; createFromStream returns an object to
        // release even where there is none.
        EXPECT_EQ(cursor->hasHandle(), c.expected != UCursor::Decoded::kNone);
        if (c.expected == UCursor::Decoded::kArrow) {
            EXPECT_EQ(*cursor->getHandle(), ui::arrowCursor()) << "no arrow resource: the platform's";
        }
        cursor->release();
    }
    UCursor::releaseAll();
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

raster::PixelMap copyOf(const raster::PixelMap& map)
{
    // A separate 32-bit map, so the expected cursor can be painted in without touching the
    // server's own picture.
    raster::PixelMap copy(map.width(), map.height(), 32);
    raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

TEST_F(Cursors, ADecodedCursorShowsItsBitsAtTheMouseLessItsHotSpot)
{
    CursorFile file;
    file.entries = {{32, 32, 5, 9, 6 + 16}};
    file.tail = image();
    const std::vector<uint8_t> bytes = file.bytes();
    FMemoryStream stream(const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size()));
    UCursor* cursor = UCursor::createFromStream(stream);
    ASSERT_TRUE(cursor->hasHandle());
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "Arrangement");
    (void)window;
    // Lets the window be drawn before the desktop's picture is taken.
    run();
    // Near the desktop's top-left corner the cursor is cut where it leaves the desktop.
    for (const raster::Point mouse : {raster::pt(200, 180), raster::pt(2, 30)}) {
        host.moveTo(mouse);
        run();
        ASSERT_TRUE(controller->setCursor(cursor, nullptr));
        // Retaining afterwards works because the controller holds the cursor by then. In the
        // second round the controller already has it and gives the extra reference back, so the
        // count ends the same.
        cursor->retain(); // the controller took over one reference
        const raster::PixelMap shown = host.server().compositeWithCursor();
        raster::PixelMap expected = copyOf(host.server().composite());
        const ui::Cursor& record = *cursor->getHandle();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // With the mouse at (2, 30) and hot spot (5, 9), the top left pixel falls at (-3,
                // 21): columns 0 to 2 are skipped and column 3 lands at the desktop's left edge.
                const int h = mouse.h - record.hotSpot.h + x, v = mouse.v - record.hotSpot.v + y;
                if (h < 0 || v < 0 || (record.mask[size_t(y)] & (0x8000 >> x)) == 0)
                    continue;
                // Where the mask bit is set, a data bit gives black and its absence white.
                expected.setColor(h, v, (record.data[size_t(y)] & (0x8000 >> x)) ? raster::kBlack : raster::kWhite);
            }
        expectGolden(shown, expected, "decoded-cursor");
        // The black pixel of the file's first row lies at the mouse less (5, 9).
        if (mouse.h >= 5) {
            // For the mouse at (200, 180) this is (195, 171). With the mouse at (2, 30) the pixel
            // would be off the desktop, hence the condition.
            EXPECT_EQ(shown.color(mouse.h - 5, mouse.v - 9), raster::kBlack);
        }
    }
    controller->setCursor(nullptr, nullptr);

    // A skin's scheme puts its cursors in place of the named ones; unknown names and
    // entries without a cursor change nothing.
    UCursor* pencil = UCursor::getNamedCursor("pencil");
    // Released at once; the pointer serves below to tell whether the entry is still the same
    // object, which the cache keeps alive.
    pencil->release();
    USkinSchemeEntry entries[3];
    entries[0].kind = entries[1].kind = entries[2].kind = USkinSchemeEntry::kCursor;
    entries[0].name = "erasor";
    entries[0].cursor = cursor;
    entries[1].name = "rubber";
    entries[1].cursor = cursor;
    entries[2].name = "pencil";
    auto* scheme = new UScheme;
    // Three cases in one scheme: a known name with a cursor, an unknown name, and a known name
    // whose entry has no cursor.
    applySkinScheme(scheme, entries, 3);
    // The scheme goes before the lookup, so the replaced cursor must not depend on it.
    scheme->release();
    UCursor* erasor = UCursor::getThemeCursor(12);
    EXPECT_EQ(erasor, cursor);
    erasor->release();
    UCursor* still = UCursor::getNamedCursor("pencil");
    EXPECT_EQ(still, pencil);
    still->release();
    cursor->release();
}

}} // namespace
} // namespace lumetra::testing
