// Drag and drop through the controller and the headless server's drag engine: scripted
// drags of several items across two windows, the target search, constraints, copying,
// drops from other programs converted item by item, and the outline on the desktop.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FPath.h"
#include "persistence/files/UTextFilter.h"
#include "platform/raster/CopyBits.h"
#include "platform/raster/Pattern.h"
#include "platform/ui/Drag.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/windows/UDragModifierKeys.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UScroller.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A view that takes part in drags as told and writes "<name> <event> x,y" for each;
// onMouseDown runs `start` (which starts a drag) when one is set.
class DragView : public UView {
public:
    // The journal is borrowed, not owned, and must outlive the view. The views of a test share
    // one, so it also shows the order of events between them.
    DragView(const URect& frame, const char* name, Journal* journal) : UView(frame, name), journal_(journal) {}
    // The comma operator writes the line first and then yields the answer, so a refused enter is
    // in the journal too.
    bool onDragEnter(const UPoint& where, UDragPack*) override { return note("enter", where), enters; }
    bool onDragOver(const UPoint& where, UDragPack* drag) override
    {
        note("over", where);
        // Runs before the answer is returned, so a test can act on the pack, such as setting its
        // feedback, while the view is being asked.
        if (onOver)
            onOver(drag);
        return allows;
    }
    bool onDragLeave(const UPoint& where, UDragPack*) override { return note("leave", where), true; }
    bool onDrop(const UPoint& where, UDragPack* drag) override
    {
        note("drop", where);
        // Read before `onDropped` runs, so the callback cannot change what is recorded.
        targetAtDrop = drag->getTarget();
        if (onDropped)
            onDropped(drag);
        return true;
    }
    bool onMouseDown(const UPoint&) override
    {
        // Without a `start` the press is reported as not handled, so plain clicks on the view
        // begin no drag.
        if (!start)
            return false;
        start();
        return true;
    }

    bool enters = true;
    bool allows = true;
    std::function<void(UDragPack*)> onOver;
    std::function<void(UDragPack*)> onDropped;
    std::function<void()> start;
    // Starts as a non-null marker that is compared but not dereferenced. A null found later
    // therefore proves that a drop came and the pack had no target then, and not merely that no
    // drop happened.
    UView* targetAtDrop = reinterpret_cast<UView*>(1);

private:
    // A line is dropped only when it equals the last one in the shared journal. The same event is
    // written again once a line of another kind, or from another view, has come between.
    void note(const char* what, const UPoint& where)
    {
        const std::string line = std::string(getName().text()) + " " + what + " " + std::to_string(where.x) + "," +
                                 std::to_string(where.y);
        // Moves that change nothing are many; one line stands for each run of them.
        if (journal_->empty() || journal_->back() != line)
            journal_->push_back(line);
    }
    Journal* journal_;
};

// A class of the tests' own, with no export types, so a conversion to it can come only from the
// filter below.
class TestClip : public FShared {
    LUMETRA_DECLARE_CLASS(TestClip, FShared)
public:
    std::string from;
};

// Paths to clips, for files named *.clp only.
class ClipFilter : public UObjectFilter {
public:
    ClipFilter() : UObjectFilter("FNPath", "TestClip") {}
    // The unchecked cast relies on the source class named in the constructor, "FNPath". The suffix
    // test is case-sensitive, so "take.CLP" would not convert.
    bool canConvert(CmObject* object) override
    {
        return static_cast<FNPath*>(object)->nativePath().ends_with(".clp");
    }
    CmObject* convert(CmObject* object) override
    {
        // Each conversion makes a new clip that remembers its path, which lets a test tell which
        // file a clip came from.
        auto* clip = new TestClip;
        clip->from = static_cast<FNPath*>(object)->nativePath();
        return clip;
    }
};

// Writes what the target's feedback is told, with the copy state the pack reports then.
class RecordingFeedback : public UDragFeedback {
public:
    explicit RecordingFeedback(Journal* journal) : journal_(journal) {}
    void show(UDragPack*, UView*) override { journal_->push_back("feedback show"); }
    void hide(UDragPack*, UView*) override { journal_->push_back("feedback hide"); }
    // The point is written as received. The feedback test compares it with a screen point, unlike
    // the view coordinates that DragView writes.
    void update(UDragPack* drag, UView*, const UPoint& where) override
    {
        journal_->push_back("feedback update " + std::to_string(where.x) + "," + std::to_string(where.y) +
                            ((drag->getFlags() & UDragPack::kCopyReported) ? " copy" : ""));
    }

private:
    Journal* journal_;
};

// Uses a key other than the default Option, so a test can tell the policy's answer from the
// built-in one. Other keys held with Shift do not matter.
class CopyWithShift : public UDragPolicy {
public:
    bool isCopy(uint32_t modifiers) override { return (modifiers & UKeyCode::kShift) != 0; }
};

// Keeps the journal's order and matches at the start of a line only: "source" selects every event
// of that view, "source over" just one kind.
std::vector<std::string> only(const Journal& journal, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : journal)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

class DragPack : public WindowTest {
protected:
    DragPack()
    {
        // The class registry outlives each fixture, so the static initializer registers the clip
        // class once per process, at the first fixture built.
        static const bool registered = [] {
            registerClass<TestClip>(FShared::classRecord(), &createDefaultInstance<TestClip>);
            return true;
        }();
        (void)registered;
        UConverter& converter = UConverter::getConverter();
        // The converter is shared by all tests as well. The filter is added only when none reads
        // text files, so repeated fixtures do not pile up copies.
        if (!converter.findFileFilterForClass("CmString", UTextFilter::fileType()))
            converter.addFileFilter(new UTextFilter);
        // The windows lie side by side with a gap of 100 between x 400 and x 500, so neither
        // covers the other and a point belongs to one at most.
        source = open<UDocWindow>(URect(100, 100, 400, 300), "A");
        target = open<UDocWindow>(URect(500, 100, 800, 300), "B");
        from = new DragView(URect(0, 0, 300, 200), "source", &journal);
        source->addChild(from);
        // The parent covers the target window from 0,0 and the child begins at 50,50 inside it. A
        // mouse at 80,90 in the window is thus 80,90 for the parent and 30,40 for the child, the
        // numbers seen in the journals.
        parent = new DragView(URect(0, 0, 300, 200), "parent", &journal);
        child = new DragView(URect(50, 50, 150, 150), "child", &journal);
        parent->addChild(child);
        target->addChild(parent);
    }

    // The source starts a drag of texts from its mouse-down; `setUp` sees the pack first.
    void dragTexts(std::vector<std::string> texts, int32_t flags, std::function<void(UDragPack*)> setUp = nullptr)
    {
        // Only stores the closure; the pack is made later, when the mouse-down arrives during
        // `run()`. Hence the copies of the arguments, and anything `setUp` itself captures by
        // reference must live until then. The closure stays set, so a second press starts a new
        // drag with a fresh pack.
        from->start = [this, texts, flags, setUp] {
            auto* pack = new UDragPack(nullptr, from, flags);
            for (const std::string& text : texts) {
                auto* item = new CmString(text.c_str());
                pack->addItem(item);
                // The pack holds its own reference to the item, so the local one is given up here.
                item->release();
            }
            pack->setDragRect(URect(10, 10, 50, 30));
            if (setUp)
                setUp(pack);
            // Returns when the drag is over: 0 for an accepted drop, an error for a refused one.
            result = pack->track();
            pack->release();
        };
    }

    DragView* from = nullptr;
    DragView* parent = nullptr;
    DragView* child = nullptr;
    UWindow* source = nullptr;
    UWindow* target = nullptr;
    // Starts at 1, so a 0 seen later must have come from `track()`.
    int16_t result = 1;
};

// A view that refuses to enter does not become the target, so it is asked again at each new point
// and gets no over or leave. The search then goes on to its children, which is how the child is
// found at 80,90.
TEST_F(DragPack, TwoItemsCrossTwoWindowsToTheChildOfARefusingView)
{
    parent->enters = false;
    from->enters = false;
    std::vector<std::string> dropped;
    child->onDropped = [&](UDragPack* drag) {
        for (int32_t i = 0; i < drag->getItemCount(); ++i)
            dropped.emplace_back(static_cast<CmString*>(drag->getItemAs(i, "CmString"))->text());
    };
    // The literal is split because a hex escape takes every hex digit that follows; written
    // together, the f would become part of the escape.
    dragTexts({"abc", "d\x8E" "f"}, 0);
    host.press(at(source, 30, 40)).hold(20).moveTo(at(source, 60, 40)).hold(20).moveTo(at(target, 10, 10)).hold(20)
        .moveTo(at(target, 80, 90)).hold(20).release();
    run();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(only(journal, "source"), (std::vector<std::string>{"source enter 30,40", "source enter 60,40"}));
    EXPECT_EQ(only(journal, "parent"), (std::vector<std::string>{"parent enter 10,10", "parent enter 80,90"}));
    // The leave comes before the drop, so a view must not take a leave to mean that nothing will
    // be dropped on it.
    EXPECT_EQ(only(journal, "child"),
              (std::vector<std::string>{"child enter 30,40", "child over 30,40", "child leave 30,40", "child drop 30,40"}));
    EXPECT_EQ(child->targetAtDrop, nullptr) << "the drop comes after the drag left the window";
    EXPECT_EQ(dropped, (std::vector<std::string>{"abc", "d\x8E" "f"}));
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

// After a program's end the messenger takes no posts: the drop cannot be delivered, so the
// source hears it was refused and the pack goes with the drag.
TEST_F(DragPack, WithTheMessengerClosedTheDropIsRefusedAndThePackGoes)
{
    dragTexts({"abc"}, 0);
    // Closed after the closure is stored but before the press, so the whole drag runs without a
    // messenger. Entering, moving and leaving still reach the view; the missing line is the drop.
    FMessenger::clearMessenger(); // the fixture's end opens it again
    host.press(at(source, 30, 40)).hold(20).moveTo(at(target, 80, 90)).hold(20).release();
    run();
    EXPECT_EQ(result, ui::kDragNotAcceptedErr);
    EXPECT_EQ(only(journal, "parent"), (std::vector<std::string>{"parent enter 80,90", "parent over 80,90",
                                                                  "parent leave 80,90"}));
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(DragPack, AnAcceptingViewHidesItsChildrenAndDisabledViewsAreSkippedWithTheirs)
{
    dragTexts({"abc"}, 0);
    // The point 80,90 lies inside the child, but the parent accepts first and the search stops
    // there.
    host.press(at(source, 30, 40)).hold(20).moveTo(at(target, 80, 90)).hold(20).release();
    run();
    EXPECT_TRUE(only(journal, "child").empty());
    EXPECT_EQ(only(journal, "parent").back(), "parent drop 80,90");

    // Cleared so that the empty lists below speak for the second drag alone. Its press reuses the
    // stored closure and overwrites `result`.
    journal.clear();
    parent->setEnabled(false);
    ASSERT_TRUE(parent->getFlags() & UView::kDisabled);
    host.press(at(source, 30, 40)).hold(20).moveTo(at(target, 80, 90)).hold(20).release();
    run();
    EXPECT_TRUE(only(journal, "child").empty());
    EXPECT_TRUE(only(journal, "parent").empty());
    EXPECT_EQ(result, ui::kDragNotAcceptedErr);
}

TEST_F(DragPack, CommandLocksTheLargerAxisInsideTheSourceUntilItIsReleased)
{
    dragTexts({"abc"}, UDragPack::kConstrainInSource);
    // From the press at 100,100 the first move goes 5 across and 3 down, so y is locked at 100.
    // The move to 110,140 is larger downward, yet still gives 110,100, because the axis once
    // chosen is kept while Command is held. Releasing the key reports 110,140 without a move, and
    // 112,145 then passes unchanged.
    host.press(at(source, 100, 100)).keyDown(ui::kKeyCommand).hold(20).moveTo(at(source, 105, 103)).hold(20)
        .moveTo(at(source, 110, 140)).hold(20).keyUp(ui::kKeyCommand).hold(20).moveTo(at(source, 112, 145)).hold(20)
        .release();
    run();
    EXPECT_EQ(only(journal, "source over"), (std::vector<std::string>{"source over 100,100", "source over 105,100",
                                                                      "source over 110,100", "source over 110,140",
                                                                      "source over 112,145"}));
    EXPECT_EQ(only(journal, "source drop"), (std::vector<std::string>{"source drop 112,145"}));
}

TEST_F(DragPack, EveryMoveRedecidesTheAxisWithoutKeysAndOtherViewsAreNeverConstrained)
{
    // No key is held here; the second flag makes the constraint apply to every move, but it needs
    // the first one, as the last part shows.
    dragTexts({"abc"}, UDragPack::kConstrainInSource | UDragPack::kConstrainEveryMove);
    host.press(at(source, 100, 100)).hold(20).moveTo(at(source, 110, 103)).hold(20).moveTo(at(source, 112, 130))
        .hold(20).moveTo(at(source, 150, 132)).hold(20).moveTo(at(target, 70, 77)).hold(20).release();
    run();
    // The axis follows the larger distance and the other coordinate returns to that of the press
    // at 100,100. At 112,130 the mouse is 12 across and 30 down, giving 100,130; at 150,132 it is
    // 50 across and 32 down, giving 150,100.
    EXPECT_EQ(only(journal, "source over"), (std::vector<std::string>{"source over 100,100", "source over 110,100",
                                                                      "source over 100,130", "source over 150,100"}));
    EXPECT_EQ(only(journal, "parent drop"), (std::vector<std::string>{"parent drop 70,77"}));

    // Without a constraint flag, Command constrains nothing.
    journal.clear();
    // Replaces the stored closure, so the next press drags with the new flags.
    dragTexts({"abc"}, UDragPack::kConstrainEveryMove);
    host.press(at(source, 100, 100)).keyDown(ui::kKeyCommand).hold(20).moveTo(at(source, 110, 103)).hold(20)
        .keyUp(ui::kKeyCommand).release();
    run();
    EXPECT_EQ(only(journal, "source drop"), (std::vector<std::string>{"source drop 110,103"}));
}

TEST_F(DragPack, ADropWhereOnDragOverSaysNoIsRefusedWithoutOnDrop)
{
    parent->allows = false;
    dragTexts({"abc", "def"}, 0);
    // The point 20,20 is outside the child. Having accepted the enter, the parent stays the target
    // while it answers no, so unlike a view that refuses to enter it does get a leave.
    host.press(at(source, 30, 40)).hold(20).moveTo(at(target, 20, 20)).hold(20).release();
    run();
    EXPECT_EQ(result, ui::kDragNotAcceptedErr);
    EXPECT_EQ(only(journal, "parent"), (std::vector<std::string>{"parent enter 20,20", "parent over 20,20", "parent leave 20,20"}));
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(DragPack, ShutDownRemovesTheDragHandlersAndStartUpPutsThemBack)
{
    const ui::DragItem text{0, {ui::DragFlavor{ui::kFlavorTypeText, 0, {'a'}, false}}};
    controller->shutDown();
    // With the handlers removed the server refuses the drop by itself and no view hears of the
    // drag.
    host.foreignDragEnter(at(target, 80, 90), {text}).foreignDrop(at(target, 80, 90));
    run();
    EXPECT_EQ(host.server().lastForeignDropResult(), ui::kDragNotAcceptedErr);
    EXPECT_TRUE(only(journal, "parent").empty());
    // The windows and views made before the shutdown are still in place, so the same drop must
    // reach the same parent after the restart.
    ASSERT_TRUE(controller->startUp());
    host.foreignDragEnter(at(target, 80, 90), {text}).foreignDrop(at(target, 80, 90));
    run();
    EXPECT_EQ(host.server().lastForeignDropResult(), 0);
    EXPECT_EQ(only(journal, "parent drop"), (std::vector<std::string>{"parent drop 80,90"}));
}

TEST_F(DragPack, CopyingNeedsTheCopyFlagWhateverTheKeys)
{
    struct Case {
        int32_t flags;
        bool policy;
        uint32_t modifiers;
        bool copy;
    };
    // The first two rows hold copy keys without the flag and get no copy. The last two show that a
    // policy replaces the default key and does not add to it: Option stops working and Shift takes
    // over.
    const Case cases[] = {
        {0, false, UKeyCode::kOption, false},
        {0, true, UKeyCode::kShift | UKeyCode::kOption, false},
        {UDragPack::kAllowCopy, false, 0, false},
        {UDragPack::kAllowCopy, false, UKeyCode::kOption, true},
        {UDragPack::kAllowCopy, false, UKeyCode::kCommand, false},
        {UDragPack::kAllowCopy, true, UKeyCode::kOption, false},
        {UDragPack::kAllowCopy, true, UKeyCode::kShift, true},
    };
    for (const Case& c : cases) {
        // Asking about copying needs neither an item, a source nor a running drag.
        UDragPack pack(nullptr, nullptr, c.flags);
        if (c.policy)
            pack.setPolicy(new CopyWithShift);
        EXPECT_EQ(pack.isCopy(c.modifiers), c.copy) << c.flags << " " << c.policy << " " << c.modifiers;
    }
}

TEST_F(DragPack, TheTargetsFeedbackFollowsTheMouseAndTheCopyKey)
{
    parent->enters = false;
    Journal* log = &journal;
    child->onOver = [log](UDragPack* drag) {
        // The view is asked repeatedly while the mouse is over it; without this test each call
        // would replace the feedback with a new one.
        if (!drag->getFeedback())
            drag->setFeedback(new RecordingFeedback(log));
    };
    dragTexts({"abc"}, UDragPack::kAllowCopy);
    // The move to 60,60 shows the feedback and the one to 70,65 updates it. Pressing and releasing
    // Option each bring an update at the same place, with and then without the copy state. Moving
    // to 10,10 leaves the child, which hides it.
    host.press(at(source, 30, 40)).hold(20).moveTo(at(target, 60, 60)).hold(20).moveTo(at(target, 70, 65)).hold(20)
        .keyDown(ui::kKeyOption).hold(50).keyUp(ui::kKeyOption).hold(50).moveTo(at(target, 10, 10)).hold(20).release();
    run();
    // The feedback gets screen coordinates, so the expected place is converted from the window's.
    const raster::Point moved = at(target, 70, 65);
    const std::string place = std::to_string(moved.h) + "," + std::to_string(moved.v);
    EXPECT_EQ(only(journal, "feedback"),
              (std::vector<std::string>{"feedback show", "feedback update " + place, "feedback update " + place + " copy",
                                        "feedback update " + place, "feedback hide"}));
    EXPECT_EQ(result, ui::kDragNotAcceptedErr) << "released over the refusing parent";
}

TEST_F(DragPack, AnOutgoingPackOffersEachItemsExportTypesUnderItsOwnReference)
{
    auto* text = new CmString("abc");
    auto* other = new TestClip;
    UDragPack pack(text, nullptr, 0);
    pack.addItem(other);
    // The pack keeps both items alive after these releases; the text is still exported below.
    text->release();
    other->release();
    EXPECT_EQ(pack.getDragRect(), URect(0, 0, 20, 20));
    ui::Drag& drag = *pack.getDrag();
    ASSERT_EQ(drag.countItems(), 2);
    // Items and flavors are counted from 1 in the drag, while the pack's own item indexes start at
    // 0.
    EXPECT_EQ(drag.countFlavors(1), 2);
    EXPECT_EQ(drag.flavorType(1, 1), ui::kFlavorTypeData);
    EXPECT_EQ(drag.flavorType(1, 2), ui::kFlavorTypeText);
    EXPECT_EQ(drag.countFlavors(2), 1) << "a clip has no export";
    std::vector<uint8_t> data;
    ASSERT_TRUE(drag.getFlavorData(1, ui::kFlavorTypeText, data));
    // Three letters give four bytes, as the exported text includes its terminating zero.
    EXPECT_EQ(data, (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    // Item 2 is the clip, so asking it for text fails even though item 1 could supply it. The type
    // must be one the numbered item itself offers.
    EXPECT_EQ(UDragPack::nativeSendDataHandler(ui::kFlavorTypeText, 2, drag), ui::kBadDragFlavorErr);
    ui::Drag stranger;
    // A drag that belongs to no pack gets a different error from a flavor that is not offered.
    EXPECT_EQ(UDragPack::nativeSendDataHandler(ui::kFlavorTypeText, 1, stranger), UDragPack::kNoPackError);
    EXPECT_EQ(UDragPack::nativeReceiveHandler(nullptr, drag), ui::kDragNotAcceptedErr) << "no target";
}

TEST_F(DragPack, DroppedFilesFollowTheFirstItemsClassElseAPathElseAString)
{
    const std::filesystem::path clip = folders.root() / "take one.clp";
    const std::filesystem::path notes = folders.root() / "notes.txt";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the drag reads it.
    std::ofstream(clip) << "clip";
    std::ofstream(notes) << "notes";
    auto* filter = new ClipFilter;
    UConverter::getConverter().addObjectFilter(filter);
    filter->retain(); // for the removal below
    auto file = [](const std::filesystem::path& path) {
        const std::string text = path.string();
        // The flavor holds the bytes of the path alone, without a terminating zero.
        return ui::DragItem{0, {ui::DragFlavor{ui::kFlavorTypeFile, 0, {text.begin(), text.end()}, false}}};
    };
    const ui::DragItem text{0, {ui::DragFlavor{ui::kFlavorTypeText, 0, {'h', 'i', '!'}, false}}};
    // Asks for the first item as a clip during the drag, before the drop. The second file fails
    // the filter's suffix test and stays a path, and the text becomes a string.
    child->onOver = [](UDragPack* drag) { drag->getItemAs(0, "TestClip"); };
    parent->enters = false;
    std::vector<std::string> kept;
    child->onDropped = [&](UDragPack* drag) {
        // A failed ASSERT leaves just this lambda; the comparison of `kept` after the run then
        // fails as well.
        ASSERT_EQ(drag->getItemCount(), 3);
        kept.push_back(static_cast<TestClip*>(drag->getItemAs(0, "TestClip"))->from);
        kept.push_back(static_cast<FNPath*>(drag->getItemAs(1, "FNPath"))->nativePath());
        kept.push_back(static_cast<CmString*>(drag->getItemAs(2, "CmString"))->text());
        EXPECT_TRUE(drag->isReceived());
    };
    host.foreignDragEnter(at(target, 70, 70), {file(clip), file(notes), text}).foreignDragMove(at(target, 80, 90), 20)
        .foreignDrop(at(target, 80, 90));
    run();
    // The converter outlives the test, so a filter left in it would go on converting .clp paths in
    // later ones.
    UConverter::getConverter().removeFilter(filter);
    filter->release();
    EXPECT_EQ(only(journal, "child drop"), (std::vector<std::string>{"child drop 30,40"}));
    EXPECT_EQ(kept, (std::vector<std::string>{clip.string(), notes.string(), "hi!"}));
    EXPECT_EQ(host.server().lastForeignDropResult(), 0);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(DragPack, AReceivedItemIsReadIntoTheClassAskedForAndLargeDataIsPassedOver)
{
    const std::filesystem::path notes = folders.root() / "Caf\xC3\xA9.txt";
    std::ofstream(notes) << "caf\xC3\xA9";
    const std::string path = notes.string();
    // Item 0 offers an empty folder flavor before its file flavor, so the path must come from the
    // second. Item 1 is one byte over the limit, and item 2 shows that an oversized neighbour does
    // not spoil the rest.
    ui::Drag drag({ui::DragItem{0, {ui::DragFlavor{ui::kFlavorTypeFolder, 0, {}, false},
                                    ui::DragFlavor{ui::kFlavorTypeFile, 0, {path.begin(), path.end()}, false}}},
                   ui::DragItem{0, {ui::DragFlavor{ui::kFlavorTypeText, 0, std::vector<uint8_t>(ui::kMaxFlavorBytes + 1, 'x'), false}}},
                   ui::DragItem{0, {ui::DragFlavor{ui::kFlavorTypeText, 0, {'o', 'k'}, false}}}});
    auto* pack = new UDragPack(&drag);
    EXPECT_TRUE(pack->isReceived());
    EXPECT_EQ(pack->getItemCount(), 3);
    EXPECT_TRUE(pack->hasItem(UDataPackage::kFilePath, 0, nullptr, nullptr));
    EXPECT_FALSE(pack->hasItem(UDataPackage::kFilePath, 2, nullptr, nullptr));
    FFileType type;
    // This request answers through the out parameter: the type is filled in although the returned
    // object is null.
    EXPECT_EQ(pack->getItem(UDataPackage::kFileType, 2, &type, nullptr), nullptr);
    EXPECT_EQ(type.getMacType(), ui::kFlavorTypeText);
    EXPECT_TRUE(pack->hasItem(UDataPackage::kObjectOfClass, 0, nullptr, "CmString"));
    auto* text = dynamic_cast<CmString*>(pack->getItemAs(0, "CmString"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->text(), "caf\xC3\xA9") << "a dropped text file is read through the text filter";
    // `hasItem` judges by the type offered, so it can say yes where `getItemAs` then gives null.
    // Callers must check the object even after a yes.
    EXPECT_TRUE(pack->hasItem(UDataPackage::kObjectOfClass, 1, nullptr, "CmString")) << "the type could be read";
    EXPECT_EQ(pack->getItemAs(1, "CmString"), nullptr) << "but not data above the bound";
    EXPECT_STREQ(static_cast<CmString*>(pack->getItemAs(2, "CmString"))->text(), "ok");
    EXPECT_EQ(pack->getItemAs(2, "FNPath"), nullptr);
    // An index past the three items gives null.
    EXPECT_EQ(pack->getItemAs(5, "CmString"), nullptr);
    pack->release();
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    // The drag itself is still alive here; it is the released pack that the handler no longer
    // finds.
    EXPECT_EQ(UDragPack::nativeReceiveHandler(nullptr, drag), ui::kDragNotAcceptedErr) << "no pack";
}

TEST(DragFileFlavor, OnlyAbsoluteTextPathsOfRegularFilesOrFoldersAreRead)
{
    struct Case {
        std::string bytes;
        bool read;
    };
    // The explicit length of 10 keeps the zero byte and the b after it in the string. The row
    // after that ends in the middle of a UTF-8 sequence. Of the long paths, the first is one byte
    // short of the capacity and is the longest one read; a path that fills the capacity is
    // refused.
    const Case cases[] = {
        {"/music/take.wav", true},
        {"/music/Caf\xC3\xA9.mid", true},
        {"music/take.wav", false},
        {"", false},
        {"/", false},
        {std::string("/music/a\0b", 10), false},
        {"/music/\xC3", false},
        {"/dev/null", false},
        {"/" + std::string(FNPath::kNativeCapacity - 2, 'a'), true},
        {"/" + std::string(FNPath::kNativeCapacity - 1, 'a'), false},
        {"/" + std::string(FNPath::kNativeCapacity, 'a'), false},
    };
    for (const Case& c : cases) {
        FNPath path;
        EXPECT_EQ(UDragPack::readFileFlavor(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), path), c.read)
            << c.bytes.size() << " " << c.bytes.substr(0, 40);
        if (c.read) {
            EXPECT_EQ(path.nativePath(), c.bytes);
        }
    }
    FNPath folder;
    // The length 4 leaves out the literal's terminating zero.
    ASSERT_TRUE(UDragPack::readFileFlavor(reinterpret_cast<const uint8_t*>("/tmp"), 4, folder));
    EXPECT_TRUE(folder.isFolder());
}

TEST(Scroller, ASquareOfTheMarginAroundTheMouseMustLieInTheVisiblePart)
{
    TestWindow window(URect(0, 0, 400, 400));
    window.show();
    auto* scroller = new UScrollView(URect(0, 0, 300, 200), true, false);
    auto* view = new UView(URect(0, 0, 300, 1000), "long");
    scroller->addChild(view);
    window.addChild(scroller);
    // The range is set by hand: from position 1 there are 14 steps down to 15 and one step up to
    // 0, so both limits can be met.
    scroller->axes[UScrollViewAccess::kVertical].max = 15;
    scroller->axes[UScrollViewAccess::kVertical].position = 1;
    UScroller s(UDragPack::kScrollMargin);
    struct Case {
        UPoint mouse;
        bool due;
        int32_t dy;
    };
    // The margin works out as 20 and the visible part as 0 to 200. At 181 the square reaches 201,
    // one too far, hence 1. At 195 it reaches 215, but only 14 of those 15 steps are left. At 5 it
    // begins at -15, and only one step up is left.
    const Case cases[] = {
        {UPoint(150, 100), false, 0},
        {UPoint(150, 179), false, 0}, // the square ends at the visible bottom
        {UPoint(150, 180), false, 0},
        {UPoint(150, 181), true, 1},
        {UPoint(150, 195), true, 14}, // limited by the value's maximum
        {UPoint(150, 19), true, -1},
        {UPoint(150, 5), true, -1},   // limited by the minimum
        {UPoint(5, 100), false, 0},   // no horizontal scroll value
    };
    for (const Case& c : cases) {
        // `check` only works out the step and leaves the position alone, so each row starts from
        // position 1 again.
        EXPECT_EQ(s.check(view, c.mouse), c.due) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(s.getDeltaY(), c.dy) << c.mouse.y;
        EXPECT_EQ(s.getDeltaX(), 0);
    }
    ASSERT_TRUE(s.check(view, UPoint(150, 195)));
    // Applies the step found by the last `check`: 1 + 14 = 15. The order matters, since without a
    // step due `apply` does nothing and returns false.
    EXPECT_TRUE(s.apply());
    EXPECT_EQ(scroller->axes[UScrollViewAccess::kVertical].position, 15);
    EXPECT_EQ(s.getFirstV(), 1);
    EXPECT_FALSE(s.check(view, UPoint(150, 195))) << "at the end nothing is due";
    EXPECT_FALSE(s.apply());
    s.reset();
    EXPECT_FALSE(s.apply());
    EXPECT_FALSE(s.check(nullptr, UPoint()));
}

TEST_F(DragPack, HoldingNearTheEdgeScrollsTheTargetsScrollViewUntilTheMouseMoves)
{
    auto* scroller = new UScrollView(URect(0, 0, 300, 200), true, false);
    auto* list = new DragView(URect(0, 0, 300, 1000), "list", &journal);
    scroller->addChild(list);
    // The fixture's views make way for the scroll view. A removed view is released here, and the
    // pointers are cleared because the fixture still holds them.
    parent->removeChild(child);
    child->release();
    child = nullptr;
    target->removeChild(parent);
    parent->release();
    parent = nullptr;
    target->addChild(scroller);
    // A short range, so the long hold below is enough to reach the end.
    scroller->axes[UScrollViewAccess::kVertical].max = 50;
    from->enters = false;
    dragTexts({"abc"}, 0);
    // At 150 the margin of 20 stays inside the visible 200. At 195 it reaches 215, so scrolling
    // goes on during the hold although the mouse is still. Moving back to 100 ends it before the
    // release.
    host.press(at(source, 30, 40)).hold(20).moveTo(at(target, 100, 150)).hold(20).moveTo(at(target, 100, 195))
        .hold(2000).moveTo(at(target, 100, 100)).hold(20).release();
    run();
    EXPECT_EQ(scroller->axes[UScrollViewAccess::kVertical].position, 50) << "scrolled to the end, then stopped";
    EXPECT_EQ(only(journal, "list drop"), (std::vector<std::string>{"list drop 100,100"}));
    EXPECT_EQ(result, 0);
}

using DesktopDrop = AppTest;

TEST_F(DesktopDrop, FilesDroppedOnTheDesktopOpenThroughTheApplicationAndTextIsRefused)
{
    TestApplication app;
    UController* controller = app.getController();
    // Each step of the host lets the controller run once, so `app` must live until the last
    // `runUntilIdle`.
    host.setStep([controller] { controller->runOnce(); });
    host.foreignDragEnter(raster::pt(900, 500), {ui::DragItem{0, {ui::DragFlavor{ui::kFlavorTypeText, 0, {'a'}, false}}}})
        .foreignDrop(raster::pt(900, 500));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(host.server().lastForeignDropResult(), ui::kDragNotAcceptedErr);
    // Both files arrive in one drop and must be opened in the order given.
    host.dropFiles(raster::pt(1000, 600), {"/music/a.lmp", "/music/Caf\xC3\xA9.lmp"});
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(host.server().lastForeignDropResult(), 0);
    EXPECT_EQ(app.opened, (std::vector<std::string>{"/music/a.lmp", "/music/Caf\xC3\xA9.lmp"}));
}

TEST_F(DragPack, SeenTheOutlineIsAGrayXorFrameOverTheDesktopThatTheReleaseErases)
{
    // With every view refusing, no target can draw anything of its own, and the outline is the
    // only expected difference.
    from->enters = false;
    parent->enters = false;
    child->enters = false;
    const raster::PixelMap before = [&] {
        // No drag closure is set yet, so this click only brings the window forward. Without it the
        // change of window order would count as a difference from the picture taken before.
        host.click(at(source, 5, 5)); // the drag's window in front, as the drag will have it
        run();
        const raster::PixelMap& map = host.server().composite();
        raster::PixelMap copy(map.width(), map.height(), 32);
        // The composite is the server's live picture, so it is copied to keep this moment.
        raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
        return copy;
    }();
    std::unique_ptr<raster::PixelMap> during;
    UPoint offset;
    const raster::Point shownAt = at(source, 150, 120);
    // These lambdas write to locals through references while the drag runs, so `offset` and
    // `during` are declared outside and outlive `run()`.
    dragTexts({"abc"}, 0, [&](UDragPack* pack) {
        offset = pack->getMouseOffset();
        pack->getDrag()->setDrawingHandler([&](ui::DragDrawingMessage m, raster::Point show, raster::Point hide, ui::Drag& d) {
            // The real handler draws first; copying before it would miss the outline. The test
            // below keeps the first picture at the chosen point only.
            const int16_t answer = UDragPack::nativeDrawingHandler(m, UPoint(show.h, show.v), UPoint(hide.h, hide.v), d);
            if (m == ui::DragDrawingMessage::draw && show == shownAt && !during) {
                const raster::PixelMap& map = host.server().composite();
                during = std::make_unique<raster::PixelMap>(map.width(), map.height(), 32);
                raster::copyBits(map, *during, map.bounds(), during->bounds(), raster::CopyMode::SrcCopy);
            }
            return answer;
        });
    });
    host.press(at(source, 30, 40)).hold(20).moveTo(shownAt).hold(20).moveTo(at(source, 200, 150)).hold(20).release();
    run();
    ASSERT_TRUE(during);
    // The outline (40 × 20) with the mouse at its offset, framed two pixels wide in the
    // gray pattern, each pattern pixel inverting the desktop.
    raster::PixelMap expected(before.width(), before.height(), 32);
    raster::copyBits(before, expected, before.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
    // The press was at 30,40 and the drag rectangle starts at 10,10, so the offset is 20,30. The
    // rectangle is 20 high, which puts the mouse 10 below its bottom edge.
    EXPECT_EQ(offset, UPoint(20, 30));
    const int left = shownAt.h - offset.x, top = shownAt.v - offset.y;
    const raster::Pattern gray = raster::Pattern::gray();
    for (int y = top; y < top + 20; ++y)
        for (int x = left; x < left + 40; ++x) {
            // In a 40 by 20 outline the band is columns 0, 1, 38 and 39 and rows 0, 1, 18 and 19.
            const bool band = x < left + 2 || x >= left + 38 || y < top + 2 || y >= top + 18;
            // The pattern is aligned to the screen, not to the outline, with the high bit
            // leftmost: x = 10 gives 10 & 7 = 2 and tests bit 0x20. The XOR flips the 24 color
            // bits and leaves the top byte alone.
            if (band && (gray.rows[size_t(y & 7)] & (0x80 >> (x & 7))))
                expected.setValue(x, y, expected.value(x, y) ^ 0x00FFFFFFu);
        }
    expectGolden(*during, expected, "drag-outline");
    // Drawing the same XOR twice restores the pixels, so after the release the desktop must equal
    // the picture taken before, along the whole path of the drag.
    expectGolden(host.server().composite(), before, "drag-outline-erased");
}

}} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST(DragModifierKeys, CopyWantsExactlyItsStateAndConstraintEveryKeyOfItsMask)
{
    constexpr uint32_t shift = 1, option = 2, command = 4, control = 8;
    // The copy state is 3 and the constraint mask is 12. Holding 11 has both copy keys plus
    // Control and so is not an exact match, while 15 contains all of 12 and constrains without
    // copying. Command alone, 4, covers half of the mask and does nothing.
    UDragModifierKeys keys(option | shift, command | control);
    struct Case {
        uint32_t held;
        bool copy, constrained;
    } cases[] = {
        {0, false, false},
        {option, false, false},
        {option | shift, true, false},
        {option | shift | control, false, false},
        {command, false, false},
        {command | control, false, true},
        {command | control | shift | option, false, true},
        {control, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        EXPECT_EQ(keys.isCopy(c.held), c.copy);
        EXPECT_EQ(keys.isConstrained(c.held), c.constrained);
        EXPECT_EQ(keys.wantsConstraint(c.held), c.constrained);
    }
    // Nothing set: never, whatever is held.
    UDragModifierKeys none;
    // With no keys held, a plain comparison would find 0 equal to the unset copy state, and an
    // unset mask would count as fully held. Both must answer no all the same.
    for (uint32_t held : {0u, option, command | control, 15u}) {
        EXPECT_FALSE(none.isCopy(held)) << held;
        EXPECT_FALSE(none.isConstrained(held)) << held;
    }
}

}} // namespace
} // namespace lumetra::testing
