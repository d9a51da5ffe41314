// The server's drag engine on the headless backend: a drag of the program's own across
// two windows and the desktop, its outline callbacks and its cancel; drags from other
// programs as a test scripts them, and the bounds on what they bring.

#include <gtest/gtest.h>

#include "platform/ui/Drag.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/UiTestHost.h"

#include <string>
#include <vector>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

using raster::pt;
using raster::rect;

// Turns the server's drag callbacks into lines of text, so that a test can compare a whole drag
// with one list. Set a and b before a drag runs, or their windows are recorded as "?".
struct Recorder {
    std::vector<std::string> lines;
    Window* a = nullptr;
    Window* b = nullptr;

    // A null window means that the drag is over the desktop.
    std::string name(Window* w) const { return w == a ? "A" : w == b ? "B" : w ? "?" : "desktop"; }
    // Both handlers hold this, so the recorder must stay in place while drags run. The answer is
    // copied into the receive handler; a test that wants another one calls install again.
    void install(WindowServer& s, int16_t answer = kDragNoErr)
    {
        s.installDragTrackingHandler([this](DragTrackingMessage m, Window* w, Drag& d) {
            // Indexed by the message's value, so the names must keep the order of
            // DragTrackingMessage.
            static const char* names[] = {"enterHandler", "enterWindow", "inWindow", "leaveWindow", "leaveHandler"};
            std::string line = names[int(m)];
            // The two handler messages concern the drag as a whole, so no window name is added to
            // them.
            if (m != DragTrackingMessage::enterHandler && m != DragTrackingMessage::leaveHandler)
                // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                line += " " + name(w);
#pragma GCC diagnostic pop
            // Moves within one window are many; the test reads where they went.
            if (m == DragTrackingMessage::inWindow)
                // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                line += " " + std::to_string(d.mouse().h) + "," + std::to_string(d.mouse().v);
#pragma GCC diagnostic pop
            lines.push_back(line);
            return kDragNoErr;
        });
        s.installDragReceiveHandler([this, answer](Window* w, Drag&) {
            lines.push_back("receive " + name(w));
            return answer;
        });
    }
    // The lines without the in-window moves but the last of each run.
    std::vector<std::string> outline() const
    {
        // A move is dropped when the next line is a move too. From "inWindow A 155,150", "inWindow
        // A 160,150", "leaveWindow A" the last two remain, so the tests don't depend on how many
        // steps the engine takes between two points.
        std::vector<std::string> out;
        for (size_t i = 0; i < lines.size(); ++i) {
            // rfind with position 0 can match only at the start of the line, which makes this a
            // prefix test.
            const bool move = lines[i].rfind("inWindow", 0) == 0;
            const bool nextMove = i + 1 < lines.size() && lines[i + 1].rfind("inWindow", 0) == 0;
            if (!move || !nextMove)
                out.push_back(lines[i]);
        }
        return out;
    }
};

// Window A spans 100 to 300 across and B 500 to 700, both from 100 to 300 down. Points between
// them, such as 400,150, lie on the desktop.
class DragEngine : public ::testing::Test {
protected:
    DragEngine()
    {
        rec.a = s.newWindow(WindowClass::document, 0, rect(100, 100, 300, 300), "A", true);
        rec.b = s.newWindow(WindowClass::document, 0, rect(500, 100, 700, 300), "B", true);
        rec.install(s);
    }
    // Takes the scripted press, then tracks a drag with two items from it.
    int16_t trackFrom(Drag& drag, raster::Point start)
    {
        EventRecord e;
        // Runs the host until the scripted press arrives, so a test must script one before calling
        // this or the loop won't end. The mask asks for mouse-downs alone.
        while (!s.getNextEvent(mDownMask, e))
            host.runTicks(1);
        // Both flavours are empty: these tests follow the tracking, not the data.
        drag.addFlavor(1, kFlavorTypeData, {}, kFlavorSenderOnly);
        drag.addFlavor(2, kFlavorTypeData, {}, kFlavorSenderOnly);
        // The outline is a 20 by 20 square around the start: 150,150 gives 145,145 to 165,165.
        return s.trackDrag(drag, start, rect(start.h - 5, start.v - 5, start.h + 15, start.v + 15));
    }

    // Must stay above s, which is initialised from it.
    UiTestHost host;
    WindowServer& s = host.server();
    Recorder rec;
};

TEST_F(DragEngine, AnOwnDragCrossesTwoWindowsAndTheDesktopAndDropsOnTheLast)
{
    // The whole gesture is scripted up front, because trackDrag doesn't return until the drag is
    // over.
    host.press(pt(150, 150)).moveTo(pt(160, 150), 20).moveTo(pt(400, 150), 20).moveTo(pt(600, 200), 20)
        .hold(20).release();
    Drag drag;
    std::vector<std::string> drawn;
    drag.setDrawingHandler([&](DragDrawingMessage m, raster::Point show, raster::Point hide, Drag&) {
        // Idle calls are left out, since their number depends on timing and not on the path.
        if (m == DragDrawingMessage::idle)
            return kDragNoErr;
        // "idle" is never recorded, but its place keeps "end" at the right index.
        static const char* names[] = {"begin", "draw", "hide", "idle", "end"};
        drawn.push_back(std::string(names[int(m)]) + " " + std::to_string(show.h) + "," + std::to_string(show.v) +
                        " " + std::to_string(hide.h) + "," + std::to_string(hide.v));
        return kDragNoErr;
    });
    EXPECT_EQ(trackFrom(drag, pt(150, 150)), kDragNoErr);
    // The drop reaches the receive handler before the window and the handler are told that the
    // drag has left.
    EXPECT_EQ(rec.outline(), (std::vector<std::string>{
                                 "enterHandler", "enterWindow A", "inWindow A 160,150", "leaveWindow A",
                                 "enterWindow desktop", "inWindow desktop 400,150", "leaveWindow desktop",
                                 "enterWindow B", "inWindow B 600,200", "receive B", "leaveWindow B", "leaveHandler"}));
    // The outline is shown where the mouse is and hidden where it was shown.
    EXPECT_EQ(drawn, (std::vector<std::string>{"begin 150,150 150,150", "draw 150,150 150,150", "draw 160,150 150,150",
                                               "draw 400,150 160,150", "draw 600,200 400,150", "hide 600,200 600,200",
                                               "end 600,200 600,200"}));
    EXPECT_EQ(drag.countItems(), 2);
    EXPECT_FALSE(s.isDragging());
}

TEST_F(DragEngine, EscapeCancelsAnOwnDragWithoutADrop)
{
    // The mouse is over B when Escape comes, so the later release would have been a drop there had
    // the key not ended the drag.
    host.press(pt(150, 150)).moveTo(pt(600, 150), 20).hold(20).key(kKeyEscape).hold(20).release();
    Drag drag;
    EXPECT_EQ(trackFrom(drag, pt(150, 150)), kDragUserCanceled);
    // A cancelled drag still closes with leaveHandler, which lets a tracking handler tidy up.
    EXPECT_EQ(rec.outline().back(), "leaveHandler");
    for (const std::string& line : rec.lines)
        EXPECT_EQ(line.rfind("receive", 0), std::string::npos) << line;
}

TEST_F(DragEngine, ARefusedDropAnswersTheReceiveHandlersError)
{
    // Replaces the fixture's accepting handler with one that refuses; trackDrag must return that
    // code unchanged.
    rec.install(s, kDragNotAcceptedErr);
    host.press(pt(150, 150)).moveTo(pt(650, 150), 20).hold(20).release();
    Drag drag;
    EXPECT_EQ(trackFrom(drag, pt(150, 150)), kDragNotAcceptedErr);
}

TEST_F(DragEngine, DragsFromElsewhereEnterMoveAndEndByDropOrLeave)
{
    // The flavour is marked both sender-only and promised, to show below that neither mark keeps
    // the receiver from reading the data.
    DragItem text{0, {DragFlavor{kFlavorTypeText, kFlavorSenderOnly, {'h', 'i'}, true}}};
    // Foreign drags are not tracked with trackDrag: the host scripts them and runUntilIdle plays
    // them out. The jump from A to B skips the gap, so no desktop lines are expected.
    host.foreignDragEnter(pt(150, 150), {text, text}).foreignDragMove(pt(550, 150), 20).foreignDragLeave();
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(rec.outline(), (std::vector<std::string>{"enterHandler", "enterWindow A", "inWindow A 150,150",
                                                       "leaveWindow A", "enterWindow B", "inWindow B 550,150",
                                                       "leaveWindow B", "leaveHandler"}));
    EXPECT_FALSE(s.isDragging());

    rec.lines.clear();
    std::vector<uint8_t> data;
    std::vector<std::string> items;
    // Takes over from the recorder's receive handler but writes to the same list, while the
    // recorder's tracking handler goes on adding its lines around it.
    s.installDragReceiveHandler([&](Window* w, Drag& d) {
        rec.lines.push_back("receive " + rec.name(w));
        for (int i = 1; i <= d.countItems(); ++i) {
            // What another program marks as its own is the program's to read, and nothing
            // arrives as a promise the program would have to keep.
            EXPECT_TRUE(d.getFlavorData(d.itemReference(i), kFlavorTypeText, data));
            items.push_back(std::to_string(d.itemReference(i)) + ":" + std::string(data.begin(), data.end()));
        }
        return kDragNoErr;
    });
    // The drop has its own position, which counts as a last move; outline() therefore keeps
    // 560,160 and not the entry at 550,150.
    host.foreignDragEnter(pt(550, 150), {text, text}).foreignDrop(pt(560, 160));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(rec.outline(), (std::vector<std::string>{"enterHandler", "enterWindow B", "inWindow B 560,160",
                                                       "receive B", "leaveWindow B", "leaveHandler"}));
    // Both items came in with reference 0 and are now numbered 1 and 2.
    EXPECT_EQ(items, (std::vector<std::string>{"1:hi", "2:hi"}));
    EXPECT_EQ(s.lastForeignDropResult(), kDragNoErr);
}

TEST_F(DragEngine, FilesDroppedOnTheHostWindowAreOneDragOfSeveralFiles)
{
    std::vector<std::string> paths;
    s.installDragReceiveHandler([&](Window* w, Drag& d) {
        EXPECT_EQ(w, rec.b);
        std::vector<uint8_t> data;
        // Each file should be an item of its own with a single flavour whose data is the path. An
        // item of another shape is skipped and shows up as a missing path in the comparison.
        for (int i = 1; i <= d.countItems(); ++i)
            if (d.countFlavors(d.itemReference(i)) == 1 && d.getFlavorData(d.itemReference(i), kFlavorTypeFile, data))
                paths.emplace_back(data.begin(), data.end());
        return kDragNoErr;
    });
    // The second name holds the UTF-8 bytes of an accented letter, which must come through
    // unchanged.
    host.dropFiles(pt(600, 200), {"/music/take 1.wav", "/music/Caf\xC3\xA9.mid"});
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(paths, (std::vector<std::string>{"/music/take 1.wav", "/music/Caf\xC3\xA9.mid"}));
}

TEST(DragBounds, FlavourDataAndForeignItemsStopAtTheirLimits)
{
    // Tries one below, at and one above the limit. Data that is too large is refused whole,
    // leaving out empty, rather than cut short.
    for (const size_t size : {kMaxFlavorBytes - 1, kMaxFlavorBytes, kMaxFlavorBytes + 1}) {
        Drag drag({DragItem{0, {DragFlavor{kFlavorTypeText, 0, std::vector<uint8_t>(size, 'x'), false}}}});
        std::vector<uint8_t> out;
        EXPECT_EQ(drag.getFlavorData(1, kFlavorTypeText, out), size <= kMaxFlavorBytes) << size;
        EXPECT_EQ(out.size(), size <= kMaxFlavorBytes ? size : 0u);
        // The same limit for a drag of the program's own, where the data is supplied later for a
        // promised flavour.
        Drag own;
        own.addFlavor(1, kFlavorTypeText, {}, 0, true);
        EXPECT_EQ(own.setFlavorData(1, kFlavorTypeText, std::vector<uint8_t>(size, 'y')), size <= kMaxFlavorBytes);
    }
    for (const size_t count : {kMaxForeignDragItems - 1, kMaxForeignDragItems, kMaxForeignDragItems + 1}) {
        // Surplus items are dropped and the rest kept. All come in with reference 77, so the last
        // one's reference equals the count only if they are renumbered from 1.
        Drag drag(std::vector<DragItem>(count, DragItem{77, {DragFlavor{kFlavorTypeText, 0, {}, false}}}));
        EXPECT_EQ(size_t(drag.countItems()), std::min(count, kMaxForeignDragItems));
        EXPECT_EQ(drag.itemReference(drag.countItems()), uint32_t(drag.countItems())) << "references are renumbered";
    }
    for (const size_t count : {kMaxForeignFlavors - 1, kMaxForeignFlavors, kMaxForeignFlavors + 1}) {
        DragItem item;
        // The types all differ, so a lower count can come only from the limit and not from the
        // rule of one flavour of a type per item.
        for (size_t i = 0; i < count; ++i)
            item.flavors.push_back(DragFlavor{uint32_t(1000 + i), 0, {}, false});
        Drag drag({item});
        EXPECT_EQ(size_t(drag.countFlavors(1)), std::min(count, kMaxForeignFlavors));
    }
}

TEST(DragBounds, PromisedFlavoursAreRenderedOnRequestAndFailuresAnswerNoData)
{
    Drag drag;
    EXPECT_TRUE(drag.addFlavor(1, kFlavorTypeText, {}, 0, true));
    EXPECT_FALSE(drag.addFlavor(1, kFlavorTypeText, {}, 0)) << "one flavour of a type per item";
    std::vector<uint8_t> out;
    EXPECT_FALSE(drag.getFlavorData(1, kFlavorTypeText, out)) << "no send-data handler";
    int asked = 0;
    // The handler delivers by calling setFlavorData on the drag; its return value only reports
    // success or an error.
    drag.setSendDataHandler([&](uint32_t type, uint32_t reference, Drag& d) {
        ++asked;
        if (reference != 1)
            return kBadDragFlavorErr;
        d.setFlavorData(reference, type, {'o', 'k'});
        return kDragNoErr;
    });
    ASSERT_TRUE(drag.getFlavorData(1, kFlavorTypeText, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "ok");
    // The second read finds the data stored by the first, so the handler isn't asked again.
    EXPECT_TRUE(drag.getFlavorData(1, kFlavorTypeText, out));
    EXPECT_EQ(asked, 1) << "rendered once";
    // No item 2 was ever added, so the answer is no data.
    EXPECT_FALSE(drag.getFlavorData(2, kFlavorTypeText, out));
    // Flavours and items are counted from 1; an index outside the range answers 0 instead of
    // failing.
    EXPECT_EQ(drag.flavorType(1, 1), kFlavorTypeText);
    EXPECT_EQ(drag.flavorType(1, 2), 0u);
    EXPECT_EQ(drag.itemReference(0), 0u);
    EXPECT_EQ(drag.itemReference(2), 0u);
}

}} // namespace
} // namespace lumetra::ui
