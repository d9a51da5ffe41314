// The pool informer's reactions on a project's pool: what change notifications refresh,
// the redraw of a growing take at most every 250 ms while "Info" is shown, renaming rows
// (regions undoably, items on disk), clicks on the record folder, the waveform and the
// title, and the edited origin time as an undoable command.
#include "project/pool/tests/PoolInformerFixture.h"

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "framework/trees/GTree.h"
#include "model/MContext.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/messaging/FDependencies.h"
#include "model/commands/MReplaceCommand.h"
#include "model/commands/MInsertCommand.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/PPreviewer.h"
#include "project/pool/PPoolController.h"
#include "transport/TTime.h"
#include "ui/controls/UControl.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextView.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Ref;
using I = PPoolInformer;
using testing::TakeClip;

// Counts what asks it to redraw.
class CountingViewer : public GTreeViewer {
public:
    explicit CountingViewer(GTreeInformer* informer) : GTreeViewer(URect(0, 0, 400, 300), informer, 0) {}
    // Counts the request before passing it on, whatever the base class then answers. One change
    // may ask for several areas, so the tests compare the count with zero and not with an exact
    // number.
    bool invalidate(const URect& area) override
    {
        ++invalidations;
        return GTreeViewer::invalidate(area);
    }
    int32_t invalidations = 0;
};

// A clip over a missing file that can make its file again.
class RebuildClip : public PAudioClip {
public:
    // The path may name a file that was never written; the object needs no audio behind it.
    explicit RebuildClip(FNPath* path) : PAudioClip(path) {}
    bool canReconstruct() override { return true; }
    // Touches no file. It reports success and counts the call, so a test can tell that the rebuild
    // was really run and not just offered.
    bool reconstruct() override
    {
        ++rebuilt;
        return true;
    }
    int32_t rebuilt = 0;
};

// The sample editor's stand-in: a window over one item that keeps the markers it is
// asked to select.
class EditorWindow : public UWindow {
public:
    // The model is kept as a bare pointer and serves for identity comparison; the window takes no
    // reference of its own here.
    EditorWindow(CmObject* model) : UWindow(URect(50, 50, 450, 350), 0, "Editor"), model(model) {}
    // "ModelCompare" is answered by pointer identity, so the window counts as the editor of
    // exactly one object. Messages other than the two handled here go to the base class.
    bool handleMessage(FMessage* message) override
    {
        if (message->is("ModelCompare"))
            return message->getObject("Model") == model;
        if (message->is("Select Region Marker")) {
            // Markers are kept in order and with repeats, so the size of the list tells how often
            // a selection was asked for, even when the same region comes twice.
            selected.push_back(message->getObject("Marker"));
            return true;
        }
        return UWindow::handleMessage(message);
    }
    CmObject* model;
    std::vector<CmObject*> selected;
    // Shared by all windows of this class and not emptied when one closes, so a test clears it
    // before it counts.
    static inline std::vector<EditorWindow*> made;
    // The factory handed to the component manager. It checks that the context it receives is an
    // edit context and records the window, which gives the test access to an editor it did not
    // create itself.
    static CmObject* make(CmObject* data, CmObject* context)
    {
        EXPECT_NE(dynamic_cast<MEditContext*>(context), nullptr);
        auto* window = new EditorWindow(data);
        made.push_back(window);
        // Listed on the desktop, as document windows are.
        UDesktop::getDesktop()->addWindow(window, UDesktop::kDocumentPlane);
        return window;
    }
};

class PoolInformerEditingTest : public testing::InformerFixture {
protected:
    // Matches by the address of the tree entry that sent the update. Zero means that the row was
    // left alone, and a value above one that it was refreshed more than once.
    int32_t updatesFor(const testing::RecordingView& view, CmObject* entry)
    {
        int32_t count = 0;
        for (const auto& update : view.updates)
            count += update.sender == entry ? 1 : 0;
        return count;
    }
    GTreeEntry* audio() { return pool->getAudioFolder(); }
};

TEST_F(PoolInformerEditingTest, WhatMayBeRenamed)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PAudioClip* old = clip("Library/Audio/old.wav", 100, pool->getTrashFolder());
    PRegionClip* verse = region(take, "Verse");
    GTreeEntry* folder = pool->getTree()->addEntry(audio(), "Takes");
    EXPECT_TRUE(informer->canRename(verse));
    EXPECT_TRUE(informer->canRename(take));
    EXPECT_FALSE(informer->canRename(old)) << "in the trash";
    EXPECT_FALSE(informer->canRename(folder)) << "the tree renames folders itself";
    EXPECT_FALSE(informer->canRename(nullptr));
    // Punching in comes last: the same region and clip were accepted above, so the refusals below
    // can come from the running transport alone.
    gTransport().punchIn(0.0);
    ASSERT_TRUE(gTransport().isPunchedIn());
    EXPECT_FALSE(informer->canRename(verse));
    EXPECT_FALSE(informer->canRename(take));
}

TEST_F(PoolInformerEditingTest, ARegionIsRenamedUndoablyAndAnItemOnDisk)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PRegionClip* verse = region(take, "Verse");
    // Renaming works on the tree entry, while canRename() above was asked about the data object. A
    // region's row is therefore looked up in the tree first.
    EXPECT_TRUE(informer->renameObject(pool->getTree()->findEntry(verse), "Bridge"));
    EXPECT_STREQ(verse->getRegion()->getName(), "Bridge");
    EXPECT_EQ(lastUndo(), "Rename Region");
    processor()->undo();
    // The marker is fetched through the region clip for each check and not held in a variable,
    // because a rename may put another marker object in the place of the old one.
    EXPECT_STREQ(verse->getRegion()->getName(), "Verse");
    processor()->redo();
    EXPECT_STREQ(verse->getRegion()->getName(), "Bridge");

    // Typed in the application's encoding ("\x80" is "Ä"), named in UTF-8 on disk.
    EXPECT_TRUE(informer->renameObject(entryOf(take), "Lead \x80"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Library/Audio/Lead Ä.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Library/Audio/take.wav"));
    // A refused name must leave the disk as it was, which the next line confirms: the file still
    // has the name from the rename before.
    EXPECT_FALSE(informer->renameObject(entryOf(take), "../escape")) << "no path in a name";
    EXPECT_TRUE(std::filesystem::exists(folder / "Library/Audio/Lead Ä.wav"));
    GTreeEntry* takes = pool->getTree()->addEntry(audio(), "Takes");
    EXPECT_FALSE(informer->renameObject(takes, "Other"));
    // A region clip without a marker is a bare range of frames. There is no marker to carry a
    // name, so setting a title fails.
    Ref<PRegionClip> unmarked(new PRegionClip(take, nullptr, 0, 5));
    EXPECT_FALSE(informer->setTitle(unmarked.get(), "None"));
}

// The cases build on each other and must stay in this order. "again" is refused because the case
// before it already made "Takes" the record folder, and the audio folder is accepted at the end,
// though refused at first, because "Deeper" holds the role by then.
TEST_F(PoolInformerEditingTest, TheStatusCellOfAFolderInsideTheAudioFolderChoosesTheRecordFolder)
{
    GTree* tree = pool->getTree();
    GTreeEntry* takes = tree->addEntry(audio(), "Takes");
    GTreeEntry* deeper = tree->addEntry(takes, "Deeper");
    GTreeEntry* loose = tree->addEntry(tree->getRoot(), "Loose");
    const URect cell(100, 20, 150, 36);
    struct Case {
        const char* what;
        GTreeEntry* folder;
        int32_t column;
        bool handled;
        GTreeEntry* recordFolder;
    } cases[] = {
        {"outside the audio folder", loose, I::kStatus, false, audio()},
        {"the video folder", pool->getVideoFolder(), I::kStatus, false, audio()},
        {"the record folder itself", audio(), I::kStatus, false, audio()},
        {"another column", takes, I::kInfo, false, audio()},
        {"inside", takes, I::kStatus, true, takes},
        {"again", takes, I::kStatus, false, takes},
        {"two levels inside", deeper, I::kStatus, true, deeper},
        {"the audio folder again", audio(), I::kStatus, true, audio()},
    };
    for (const Case& c : cases) {
        // No viewer is passed: choosing the record folder changes the pool alone. The return value
        // says whether the click changed something, so a click on the current record folder yields
        // false.
        EXPECT_EQ(informer->onCellClick(c.folder, cell, c.column, nullptr, 0), c.handled) << c.what;
        EXPECT_EQ(pool->getRecordFolder(), c.recordFolder) << c.what;
    }
    // A library shows no record folder.
    Ref<PPool> library(new PPool(nullptr));
    Ref<FNPath> wd(test::nativePath(folder / "Library", kPathFolder));
    library->setWorkingDirectory(wd.get());
    Ref<PPoolInformer> other(new PPoolInformer(library.get()));
    GTreeEntry* inLibrary = library->getTree()->addEntry(library->getAudioFolder(), "Takes");
    EXPECT_FALSE(other->onCellClick(inLibrary, cell, I::kStatus, nullptr, 0));
    // The library still answers with its audio folder, so the refused click left no trace in the
    // pool either.
    EXPECT_EQ(library->getRecordFolder(), library->getAudioFolder());
}

// The offset is the length times the distance from the left edge, divided by the cell's width. At
// x = 109 that is 1000 * 9 / 200 = 45, and at x = 299 it is 1000 * 199 / 200 = 995. The first 8
// pixels snap to 0, so x = 108 gives 0 and not 40, which makes it easy to hit the beginning. The
// right and bottom edges lie outside the cell: x = 300 and y = 36 give 0, y = 35 still counts.
TEST_F(PoolInformerEditingTest, TheWaveformPreviewsFromTheClickedFrame)
{
    const URect cell(100, 20, 300, 36); // 200 wide
    struct Case {
        int32_t x, y;
        int64_t offset;
    } cases[] = {
        {100, 25, 0},   {107, 25, 0},   {108, 25, 0}, // within 8 pixels of the left edge
        {109, 25, 45},  {200, 25, 500}, {299, 25, 995},
        {300, 25, 0},   {99, 25, 0},    {200, 19, 0}, {200, 36, 0}, // outside the cell
        {200, 35, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(I::imagePreviewOffset(1000, UPoint(c.x, c.y), cell), c.offset) << c.x << "," << c.y;
    // A cell without width has to be caught before the division.
    EXPECT_EQ(I::imagePreviewOffset(1000, UPoint(100, 25), URect(100, 20, 100, 36)), 0) << "no width";
}

TEST_F(PoolInformerEditingTest, AnUnchangedOriginPerformsNothingAndAChangedOneIsUndoable)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PRegionClip* verse = region(take, "Verse");
    take->setOriginTime(10.0);
    GTreeEntry* row = entryOf(take);
    Ref<TTimeValue> same(new TTimeValue(TTime(gSecondsDomain, 10.0), true));
    // The undo count is taken after the setup, so that the comparison sees just what the edit
    // adds.
    const int32_t before = processor()->countUndoActions();
    // True means that the edit was handled, not that something changed. An equal time is accepted
    // but leaves no undo step behind.
    EXPECT_TRUE(informer->onCellEdited(same.get(), I::kOriginTime, row));
    EXPECT_EQ(processor()->countUndoActions(), before) << "no command";
    // In another domain: the value is converted into seconds.
    Ref<TTimeValue> later(new TTimeValue(TTime(TTimeDomain(kDomainSamples, 44100.0), 44100.0 * 12.5), true));
    EXPECT_TRUE(informer->onCellEdited(later.get(), I::kOriginTime, row));
    EXPECT_DOUBLE_EQ(take->getOriginTime(), 12.5);
    EXPECT_EQ(lastUndo(), "Set Origin Time");
    processor()->undo();
    EXPECT_DOUBLE_EQ(take->getOriginTime(), 10.0);
    Ref<TTimeValue> negative(new TTimeValue(TTime(gSecondsDomain, -3.0), true));
    EXPECT_TRUE(informer->onCellEdited(negative.get(), I::kOriginTime, row));
    EXPECT_DOUBLE_EQ(take->getOriginTime(), -3.0) << "an origin may lie before zero";
    // Anything else is not handled.
    EXPECT_FALSE(informer->onCellEdited(same.get(), I::kInfo, row));
    EXPECT_FALSE(informer->onCellEdited(same.get(), I::kOriginTime, pool->getTree()->findEntry(verse)));
    EXPECT_FALSE(informer->onCellEdited(take, I::kOriginTime, row));
    EXPECT_FALSE(informer->onCellEdited(same.get(), I::kOriginTime, audio()));
}

TEST_F(PoolInformerEditingTest, NotificationsRefreshTheRowsTheChangeConcerns)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PRegionClip* verse = region(take, "Verse");
    PRegionClip* chorus = region(take, "Chorus", 40.0, 10.0);
    Ref<FNPath> notesPath(test::nativePath(folder / "notes.txt"));
    Ref<PMediaDescriptor> notes(new PMediaDescriptor(notesPath.get()));
    pool->addMedia(notes.get());
    GTreeEntry* row = entryOf(take);
    GTreeEntry* verseRow = pool->getTree()->findEntry(verse);
    GTreeEntry* chorusRow = pool->getTree()->findEntry(chorus);
    testing::RecordingView view;
    informer->addView(&view);

    // An origin change refreshes the region rows and the clip's own row.
    take->clearChangeFlags(~0u);
    take->setChangeFlags(0x100);
    informer->update(take, 1);
    EXPECT_EQ(updatesFor(view, verseRow), 1);
    EXPECT_EQ(updatesFor(view, chorusRow), 1);
    EXPECT_EQ(updatesFor(view, row), 1);
    // A change inside the clip without one changing event refreshes its row only.
    view.updates.clear();
    take->clearChangeFlags(~0u);
    // The origin flag is set again on purpose. Together with a change of the clip's events it no
    // longer sends an update per region row, because the clip's row is refetched along with its
    // children.
    take->setChangeFlags(PAudioClip::kChangedClipEvents | 0x100);
    informer->update(take, 1);
    EXPECT_EQ(updatesFor(view, row), 1);
    EXPECT_EQ(updatesFor(view, verseRow), 0);
    EXPECT_NE(view.updates[0].hint & GTreeInformer::kHintRefetched, 0) << "with its children";
    // A change of the one event the clip names leaves its rows alone.
    view.updates.clear();
    take->clearChangeFlags(~0u);
    // Makes the clip name this one region as its changing event. The assertion after it secures
    // the precondition, since without a named event the update would refresh the row as in the
    // step before.
    take->addRangeOf(verse->getRegion());
    ASSERT_EQ(take->getChangingEvent(), verse->getRegion());
    informer->update(take, 1);
    EXPECT_TRUE(view.updates.empty());
    take->clearChangeFlags(~0u);
    // Any other item: its row.
    view.updates.clear();
    informer->update(notes.get(), 1);
    EXPECT_EQ(updatesFor(view, entryOf(notes.get())), 1);
    // The total is checked as well, so an update sent by some unrelated row would show up.
    EXPECT_EQ(view.updates.size(), 1u);
    // The view lives on this function's stack while the informer belongs to the fixture, so it has
    // to be taken out before the test ends.
    informer->removeView(&view);
    take->clearChangeFlags(~0u);
}

// A region made, renamed or removed in the clip (by an undoable command, as the sample
// editor's region list does) gets or loses its row below the clip's row; undo brings the
// rows back in step, with or without a pool window, and a row of frames alone stays.
TEST_F(PoolInformerEditingTest, TheRegionRowsFollowTheRegionMarkersOfTheirClip)
{
    // The hooks are shared by all pools. The current set is copied, one entry is replaced, and the
    // saved copy is put back at the end so that later tests find what they expect.
    PPoolHooks hooks = PPool::getHooks();
    const PPoolHooks before = hooks;
    hooks.followItemRows = &PPoolInformer::followRegionRows;
    PPool::setHooks(hooks);
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    GTreeEntry* row = entryOf(take);
    // The row takes over the reference of the new clip, so there is nothing to release here. The
    // range has no marker and must survive all the changes below.
    pool->getTree()->insertEntry(row, new PRegionClip(take, nullptr, 5, 10), "(frames)");
    testing::RecordingView view;
    informer->addView(&view);
    // Change notifications are collected and delivered later. The rows follow their markers when
    // this runs, so it belongs between a command and the look at the rows.
    const auto flush = [] { FDependencies::getTable().flushDeferred(nullptr); };
    // The titles of the rows below the clip's, in order; each row's region is the clip's.
    const auto rows = [&] {
        std::vector<std::string> titles;
        for (GTreeEntry* child = row->getFirstChild(); child; child = child->getNextSibling()) {
            auto* region = dynamic_cast<PRegionClip*>(child->getDataObject());
            EXPECT_NE(region, nullptr);
            CmStr title;
            if (region && region->getRegion()) {
                // Catches a row that still points to a marker the clip has already given up, for
                // example the old one after a rename.
                EXPECT_TRUE(holds(take, region->getRegion()));
                informer->getTitle(region, title);
            }
            titles.emplace_back(title.isEmpty() ? "(frames)" : title.text());
        }
        // Sorted, so the comparisons do not depend on where a new row is inserted. The parenthesis
        // sorts before letters, which puts "(frames)" first in the expected lists.
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    using Titles = std::vector<std::string>;
    ASSERT_EQ(rows(), Titles{"(frames)"});

    auto* verse = new MRegionMarker(10.0, 20.0, "Verse");
    Ref<MCommand> insert(new MInsertCommand(verse, take));
    ASSERT_TRUE(insert->perform("Add Region", root));
    flush();
    EXPECT_EQ(rows(), (Titles{"(frames)", "Verse"})) << "the new region has no row";
    // The viewer hears of the new region through the clip's row, once for the whole insertion.
    EXPECT_EQ(updatesFor(view, row), 1) << "the window was not told";
    auto* chorus = new MRegionMarker(40.0, 10.0, "Chorus");
    Ref<MCommand> second(new MInsertCommand(chorus, take));
    ASSERT_TRUE(second->perform("Add Region", root));
    flush();
    EXPECT_EQ(rows(), (Titles{"(frames)", "Chorus", "Verse"}));
    // A rename swaps in a copy of the marker: the row follows the copy.
    auto* renamed = static_cast<MRegionMarker*>(verse->clone());
    renamed->setName("Bridge");
    Ref<MCommand> rename(new MReplaceCommand(take, verse, renamed));
    ASSERT_TRUE(rename->perform("Rename Region", root));
    flush();
    EXPECT_EQ(rows(), (Titles{"(frames)", "Bridge", "Chorus"}));
    Ref<MCommand> remove(new MRemoveCommand(chorus, take));
    ASSERT_TRUE(remove->perform("Remove Region", root));
    flush();
    EXPECT_EQ(rows(), (Titles{"(frames)", "Bridge"}));
    // Undo, step by step, without the window.
    informer->removeView(&view);
    // Four commands were performed, and they are taken back in reverse: the removal of "Chorus",
    // the rename, the insertion of "Chorus" and that of "Verse". The view is gone by now, so the
    // rows must follow without anyone watching.
    for (const Titles& expected : {Titles{"(frames)", "Bridge", "Chorus"}, Titles{"(frames)", "Chorus", "Verse"},
                                   Titles{"(frames)", "Verse"}, Titles{"(frames)"}}) {
        processor()->undo();
        flush();
        EXPECT_EQ(rows(), expected);
    }
    // Another change of the clip (its audio) leaves the rows.
    processor()->redo();
    take->setChangeFlags(PAudioClip::kChangedAudioRange);
    flush();
    // Called directly, the hook answers false: the rows already match the markers, so there was
    // nothing to add or take away.
    EXPECT_EQ(PPoolInformer::followRegionRows(pool, take), false);
    EXPECT_EQ(rows(), (Titles{"(frames)", "Verse"}));
    take->clearChangeFlags(~0u);
    PPool::setHooks(before);
}

TEST_F(PoolInformerEditingTest, AGrowingTakeRedrawsAtMostEvery250MillisecondsWhileInfoIsShown)
{
    Ref<FNPath> path(test::nativePath(folder / "Library/Audio/rec.wav"));
    Ref<TakeClip> take(new TakeClip(path.get()));
    pool->addMedia(take.get());
    take->recording = true;
    take->clearChangeFlags(~0u);
    Ref<CountingViewer> viewer(new CountingViewer(informer));
    // Creating the viewer may already have attached it to the informer. It is added only if it is
    // not there yet, so that it is not listed twice.
    if (informer->getView(0) != viewer.get())
        informer->addView(viewer.get());
    // A clone, because the "Info" column is hidden further down and the shared prototype must not
    // change with it.
    Ref<UColumnList> columns(static_cast<UColumnList*>(I::getPrototype()->clone()));
    viewer->setColumnList(columns.get());
    auto redraws = [&] { return viewer->invalidations > 0; };
    auto clear = [&] { viewer->invalidations = 0; };
    struct Step {
        int64_t at;
        bool redrawn;
    } steps[] = {{1000, true}, {1001, false}, {1249, false}, {1250, true}, {1499, false}, {1500, true}};
    // A redraw sets the stamp, a suppressed one does not move it. After the redraw at 1000, the
    // update at 1249 is 249 ms later and is dropped, while 1250 is exactly 250 ms later and
    // passes. If the dropped update at 1001 had moved the stamp, 1250 would still be too early.
    for (const Step& s : steps) {
        clear();
        now = s.at;
        informer->update(take.get(), 1);
        EXPECT_EQ(redraws(), s.redrawn) << s.at;
    }
    // Without the "Info" column nothing is redrawn.
    columns->setColumnShown(I::kInfo, false);
    clear();
    // Far beyond the 250 ms limit, so the hidden column is the one reason left for not redrawing.
    now = 5000;
    informer->update(take.get(), 1);
    EXPECT_FALSE(redraws());
    columns->setColumnShown(I::kInfo, true);
    // The clock still stands at 5000. The redraw now goes through, which shows that the update
    // with the column hidden did not use up the interval.
    informer->update(take.get(), 1);
    EXPECT_TRUE(redraws());
    // The take ends: its row once, and the stamp starts again.
    take->recording = false;
    testing::RecordingView rows;
    informer->addView(&rows);
    informer->update(take.get(), 1);
    EXPECT_EQ(updatesFor(rows, entryOf(take.get())), 1);
    informer->removeView(&rows);
    take->recording = true;
    clear();
    // One millisecond after the last redraw. With the old stamp still in place this update would
    // be dropped.
    now = 5001;
    informer->update(take.get(), 1);
    EXPECT_TRUE(redraws()) << "the stamp was reset";
    informer->removeView(viewer.get());
}

TEST_F(PoolInformerEditingTest, ALibrarysClipChangeMarksThePoolModified)
{
    Ref<PPool> library(new PPool(nullptr));
    Ref<FNPath> wd(test::nativePath(folder / "Library", kPathFolder));
    library->setWorkingDirectory(wd.get());
    Ref<PPoolInformer> shown(new PPoolInformer(library.get()));
    Ref<PAudioClip> take(looseClip("Library/Audio/lib.wav"));
    library->addMedia(take.get());
    // Adding the clip may itself mark the tree as modified, so the mark is cleared to leave the
    // clip's change as the only possible cause.
    library->getTree()->clearModified();
    shown->update(take.get(), 1);
    EXPECT_TRUE(library->getTree()->isModified());
    // A project's pool is not marked by a clip's change.
    PAudioClip* inProject = clip("Library/Audio/take.wav", 100);
    pool->getTree()->clearModified();
    informer->update(inProject, 1);
    EXPECT_FALSE(pool->getTree()->isModified());
}

TEST_F(PoolInformerEditingTest, TheInfoCellPopsUpTheDescriptionAboveTheCell)
{
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PAudioClip* plain = clip("Library/Audio/plain.wav", 100);
    auto* info = new PSourceInfo();
    info->setName("Reel 7");
    info->setChannel(3);
    take->setTapeRef(info); // the item owns it
    CmStr tape;
    ASSERT_TRUE(take->getTapeText(tape));
    Ref<GTreeViewer> viewer(new GTreeViewer(URect(0, 0, 400, 300), informer, 0));
    const URect cell(100, 40, 350, 56);
    auto popups = [] { return UDesktop::getDesktop()->getWindows(UDesktop::kPopUpPlane); };
    // The number of pop-ups is compared with this starting value, so windows left on the plane
    // from elsewhere do not matter.
    const size_t before = popups().size();
    // The click counts as handled even though the item has no description to show.
    EXPECT_TRUE(informer->onCellClick(entryOf(plain), cell, I::kInfo, viewer.get(), 0));
    EXPECT_EQ(popups().size(), before) << "no text, no pop-up";
    EXPECT_TRUE(informer->onCellClick(entryOf(take), cell, I::kInfo, viewer.get(), 0));
    const std::vector<UWindow*> shown = popups();
    ASSERT_EQ(shown.size(), before + 1);
    UWindow* popup = shown.front();
    URect frame = popup->getFrame();
    UPoint corner(cell.left, cell.top);
    // Converts the point in place from the viewer's coordinates to those of the desktop, in which
    // the frame of the pop-up is given.
    viewer->localToGlobal(corner);
    EXPECT_EQ(frame.left, corner.x);
    EXPECT_EQ(frame.bottom, corner.y) << "its bottom-left corner at the cell's top-left";
    EXPECT_GT(frame.getHeight(), 0);
    auto* text = dynamic_cast<UTextView*>(popup->getFirstChild());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getName().text(), tape.text());
    EXPECT_TRUE(popup->getState() & UWindow::kStateCloseOnDeactivate) << "it goes with the focus";
    popup->close();
    EXPECT_EQ(popups().size(), before);
    informer->removeView(viewer.get());
}

TEST_F(PoolInformerEditingTest, TheTitleOfAMissingOrTrashedItemOpensNoEditor)
{
    // A length of 0 makes the clip without its media file; the other two have one.
    PAudioClip* missing = clip("Library/Audio/gone.wav", 0);
    PAudioClip* old = clip("Library/Audio/old.wav", 100, pool->getTrashFolder());
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    Ref<PRegionClip> unmarked(new PRegionClip(take, nullptr, 0, 5));
    GTreeEntry* unmarkedRow = pool->getTree()->insertEntry(entryOf(take), unmarked.get(), "none");
    // Both the local reference and the row release the clip in the end. Without this extra count
    // it would be released once too often.
    unmarked->retain(); // the row's reference
    const URect cell(0, 20, 150, 36);
    EXPECT_FALSE(informer->onCellClick(entryOf(old), cell, I::kMedia, nullptr, 1));
    EXPECT_FALSE(informer->onCellClick(unmarkedRow, cell, I::kMedia, nullptr, 1));
    EXPECT_TRUE(alerts.records().empty());
    // The answer is laid down before the click, because the alert is answered while onCellClick()
    // is still running.
    alerts.press("Cancel");
    EXPECT_TRUE(informer->onCellClick(entryOf(missing), cell, I::kMedia, nullptr, 1));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Can not open editor: Media file is missing!");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Find", "Cancel"}));
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    // "Find" runs the pool's file check with its missing-files panel.
    static std::vector<std::string> located;
    located.clear();
    PPoolHooks hooks;
    hooks.locateMissingFiles = [](PPool*, const std::vector<FNPath*>& missingFiles) {
        for (FNPath* path : missingFiles)
            located.push_back(path->fullPath().text());
    };
    PPool::setHooks(hooks);
    alerts.clear();
    alerts.press("Find");
    EXPECT_TRUE(informer->onCellClick(entryOf(missing), cell, I::kMedia, nullptr, 1));
    EXPECT_EQ(located, std::vector<std::string>{std::string(folder / "Library/Audio/gone.wav")});
    // Back to an empty set of hooks, so the lambda is not called by a later test.
    PPool::setHooks(PPoolHooks());
    // An item that can be rebuilt offers that instead.
    Ref<FNPath> lostPath(test::nativePath(folder / "Library/Audio/lost.wav"));
    Ref<RebuildClip> lost(new RebuildClip(lostPath.get()));
    pool->addMedia(lost.get());
    alerts.clear();
    alerts.press("Reconstruct");
    EXPECT_TRUE(informer->onCellClick(entryOf(lost.get()), cell, I::kMedia, nullptr, 1));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Reconstruct", "Cancel"}));
    // The alert alone does not prove it: the count shows that pressing the button ran the rebuild
    // once.
    EXPECT_EQ(lost->rebuilt, 1);
    // A present clip with no editor component registered: nothing opens, nothing is asked.
    alerts.clear();
    EXPECT_TRUE(informer->onCellClick(entryOf(take), cell, I::kMedia, nullptr, 1));
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(PoolInformerEditingTest, TheTitleOpensTheItemsEditorOnceAndSelectsTheRegion)
{
    // The registry is shared by the whole process. It is emptied before the test so that no other
    // editor can answer, and again at the end so that this factory does not outlive the test.
    FComponentManager::resetForTesting();
    FComponentManager::registerViewComponent("PAudioClip", "Editor Window", "Sample Editor", &EditorWindow::make);
    EditorWindow::made.clear();
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PRegionClip* verse = region(take, "Verse");
    const URect cell(0, 20, 150, 36);
    // A clip that is not ready would bring up the missing-file alert and no editor.
    ASSERT_TRUE(take->isReady());
    // The pool's table in a window of its own: the editor is attached to that window.
    auto* host = new UWindow(URect(0, 0, 500, 400), 0, "Pool");
    auto* table = new GTreeViewer(URect(0, 0, 400, 300), informer, 0);
    ASSERT_TRUE(host->addChild(table));
    ASSERT_EQ(informer->getView(0), table);
    EXPECT_TRUE(informer->onCellClick(pool->getTree()->findEntry(verse), cell, I::kMedia, table, 1));
    ASSERT_EQ(EditorWindow::made.size(), 1u);
    EditorWindow* editor = EditorWindow::made[0];
    EXPECT_EQ(editor->getParentWindow(), host);
    EXPECT_TRUE(editor->isShown() || !editor->getWindowRef()) << "shown once there is a server window";
    EXPECT_EQ(editor->model, take) << "a region stands for its clip";
    EXPECT_EQ(editor->selected, std::vector<CmObject*>{verse->getRegion()});
    // The open editor is brought forward and told again; no second one is made.
    EXPECT_TRUE(informer->onCellClick(pool->getTree()->findEntry(verse), cell, I::kMedia, nullptr, 1));
    EXPECT_EQ(EditorWindow::made.size(), 1u);
    EXPECT_EQ(editor->selected.size(), 2u);
    EXPECT_TRUE(informer->onCellClick(entryOf(take), cell, I::kMedia, nullptr, 1));
    EXPECT_EQ(EditorWindow::made.size(), 1u);
    EXPECT_EQ(editor->selected.size(), 2u) << "the clip's own title selects nothing";
    EXPECT_TRUE(alerts.records().empty());
    // The editor goes first, since it is attached to the host window. The table is then taken out
    // of the informer before the window that contains it closes.
    editor->close();
    informer->removeView(table);
    host->close();
    FComponentManager::resetForTesting();
}

TEST_F(PoolInformerEditingTest, ClicksInThePoolWindowEditTheOriginAndPreview)
{
    Ref<PStudio> studio(new PStudio());
    auto* previewer = new PPreviewer(); // the studio's from now on
    // Registered under the class name of the clips, which is how a previewer is matched to the
    // kind of item.
    ASSERT_TRUE(studio->registerByName(previewer, "PAudioClip"));
    PAudioClip* take = clip("Library/Audio/take.wav", 400);
    PRegionClip* verse = region(take, "Verse", 100.0, 50.0);
    take->setOriginTime(2.0);
    Ref<PPoolController> controller(new PPoolController(pool));
    Ref<UView> frame(controller->createView(URect(10, 20, 610, 320)));
    PPoolInformer* shown = controller->getInformer();
    GTreeViewer* viewer = controller->getTreeViewer();
    // As the window's edit controller hands its units their viewers.
    controller->addSubController(viewer);
    ASSERT_EQ(shown->getPoolController(), controller.get());
    EXPECT_EQ(informer->getPoolController(), nullptr) << "no view attached";
    const URect cell(100, 20, 300, 36);

    // The origin time in place, 5 pixels in, over the item's time.
    ASSERT_TRUE(shown->onCellClick(entryOf(take), cell, I::kOriginTime, viewer, 0));
    UControl* editor = viewer->getEditControl();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getFrame().left, cell.left + 5);
    auto* value = dynamic_cast<TTimeValue*>(editor->getValue());
    ASSERT_NE(value, nullptr);
    // Converted to seconds before comparing, so the check holds whatever domain the edit control
    // keeps its time in.
    EXPECT_DOUBLE_EQ(TTime(gSecondsDomain, value->getTime()).getValue(), 2.0);
    EXPECT_TRUE(value->hasNoOffset());

    // A region's image previews the region, a clip's the clip (the pointer outside the cell).
    EXPECT_TRUE(shown->onCellClick(pool->getTree()->findEntry(verse), cell, I::kImage, viewer, 0));
    EXPECT_TRUE(controller->isPreviewing());
    EXPECT_EQ(previewer->getStart(), 100);
    EXPECT_EQ(previewer->getLength(), 50);
    EXPECT_TRUE(shown->onCellClick(entryOf(take), cell, I::kImage, viewer, 0));
    EXPECT_EQ(previewer->getStart(), 0);
    EXPECT_EQ(previewer->getLength(), 400);
    // Another column stops the preview first.
    EXPECT_TRUE(shown->onCellClick(entryOf(take), cell, I::kType, viewer, 0));
    EXPECT_FALSE(controller->isPreviewing());
    // Closes the edit control from the first part, so the one found after the click below must be
    // new.
    viewer->setEditControl(nullptr);

    // Through the viewer: a press in the row's "Origin Time" cell edits it in place, and the
    // editor closing with a new time changes the item's origin as one undo step.
    viewer->expandAll(true);
    viewer->selectEntry(entryOf(take), false, false);
    RowPosition row;
    // Only the entry is filled in; locateRow() finds the rest of the position from it.
    row.entry = entryOf(take);
    ASSERT_TRUE(viewer->locateRow(row));
    URect rowRect;
    ASSERT_TRUE(viewer->getRowRect(row, rowRect));
    int32_t left = 0, right = 0;
    ASSERT_TRUE(viewer->getColumnList()->getColumnExtent(I::kOriginTime, left, right));
    // The middle of the cell, taken from the column's extent and the row's rectangle, so the test
    // does not rely on fixed widths or heights.
    EXPECT_TRUE(viewer->click(UPoint((left + right) / 2, (rowRect.top + rowRect.bottom) / 2), 0, false));
    editor = viewer->getEditControl();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(viewer->getEditedEntry(), entryOf(take));
    EXPECT_EQ(viewer->getEditedColumn(), I::kOriginTime);
    // Changes the value in the edit control alone. The item gets it when the control is closed on
    // the next line.
    static_cast<TTimeValue*>(editor->getValue())->setTime(TTime(gSecondsDomain, 7.0));
    viewer->setEditControl(nullptr);
    EXPECT_DOUBLE_EQ(take->getOriginTime(), 7.0);
    EXPECT_EQ(lastUndo(), "Set Origin Time");
    // Undoes the setup in reverse: the viewer leaves the controller first, then the view goes, and
    // the controller last.
    controller->removeSubController(viewer);
    frame.reset();
    controller.reset();
}

}} // namespace
} // namespace lumetra
