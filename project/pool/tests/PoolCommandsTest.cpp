// The pool window's commands: the query answers of a library and of a project pool, the
// "View" menu's columns, the folder, trash, origin and record folder commands, inserting
// media into the project, and the commands on clips (bounce into a real folder, the
// processes' overlap rule and settings reuse).

#include "project/pool/PPoolController.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "editors/timeview/MTransferMatrix.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/editors/GEditController.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/TextPrompt.h"
#include "project/pool/PPoolInsertMedia.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"
#include "foundation/messaging/FDependencies.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Ref;
using C = PPoolController;
namespace fs = std::filesystem;

// The least owner an MRoot can be built with: a fixed name, no path, and notifications that do
// nothing. The root is handed its address, so the owner has to outlive the root.
class SongDocument : public MRootOwner {
public:
    void rootActivated(MRoot*) override {}
    void rootDeactivated(MRoot*) override {}
    void rootLengthChanged(MRoot*) override {}
    FNPath* getDocumentPath() override { return nullptr; }
    const char* getDocumentName() const override { return "Song"; }
    void setDocumentName(const char*) override {}
    void documentRenamed() override {}
};

// What the project window received of an "Edit"/"Insert" action.
struct Inserted {
    // times and objects run in parallel: index i of one list belongs to index i of the other, both
    // filled from the same transfer entry.
    std::vector<double> times;
    std::vector<CmObject*> objects;
    // Tells whether the action carried a "Time" attribute at all; its value is not kept. This is
    // what separates an insert at the cursor (no time) from one at the origin or at a timecode
    // position.
    bool hasTime = false;
    int32_t selectedTrack = 0;
    int32_t oneTrack = 0;
};

// Stands for the project window: it shows the root and keeps what an insert carried.
class ProjectWindowStandIn : public testing::ServerWindow {
public:
    ProjectWindowStandIn(const URect& frame, uint32_t style, const char* name, testing::Journal* journal)
        : ServerWindow(frame, style, name, journal)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(FMessage::hashName("ModelCompare")))
            return root && message->getObject("Model") == root;
        // It takes media, as the project window does: the pool asks before it sends.
        if (message->isID(kActionQuery)) {
            auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            // A query for any other action ends here with false; it is not passed to the base
            // class. A perform for another action does fall through to it.
            return action && action->is("Edit", "Insert");
        }
        if (message->isID(kActionPerform)) {
            auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            if (action && action->is("Edit", "Insert")) {
                Inserted got;
                // An action without a transfer matrix is still recorded, with both lists empty, so
                // a missing transfer shows up in the test as a size mismatch.
                if (auto* transfer = dynamic_cast<MTransferMatrix*>(action->getAttribute("Transfer")))
                    for (const MTransferMatrix::Entry& entry : transfer->getEntries()) {
                        got.times.push_back(entry.offset);
                        got.objects.push_back(entry.object);
                    }
                got.hasTime = action->getAttribute("Time") != nullptr;
                got.selectedTrack = action->getIntAttribute("SelectedTrack");
                got.oneTrack = action->getIntAttribute("OneTrack");
                inserts.push_back(got);
                return true;
            }
        }
        return ServerWindow::handleMessage(message);
    }
    MRoot* root = nullptr;
    std::vector<Inserted> inserts;
};

// A range processing that records what it was asked and attaches a target.
struct ProcessLog {
    struct Call {
        PAudioClip* clip;
        int32_t start;
        int32_t length;
        bool query;
        bool reuse;
    };
    std::vector<Call> calls;
    // What recordRange returns to a query. It has no influence on the prepare calls, which succeed
    // unless failAt picks them.
    int32_t answer = 1;
    // Queries count towards this index as well, because they go into the same list. The default of
    // -1 can match no call, since the first index is 0.
    int32_t failAt = -1; // the call (counted from 0) that answers negative
};
// File-wide because the controller is given plain function pointers, which cannot reach the
// fixture. SetUp resets it, so calls of one test do not leak into the next.
ProcessLog gLog;

// The target a prepared range's action gets: it counts the executions.
class ExecuteCounter : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (message->isID(kActionExecute))
            ++executed;
        return message->isID(kActionExecute);
    }
    int32_t executed = 0;
};
// One counter serves all prepared actions, so three sub-actions that are executed add up to 3. It
// is set back to 0 by SetUp and, within a test, by hand.
ExecuteCounter gCounter;

int32_t recordRange(PAudioClip* clip, GAction& action, int32_t start, int32_t length, bool query, bool reuse)
{
    // Logged before anything is decided, so a refused call is in the list too and the index
    // compared with failAt is the index of this very call.
    gLog.calls.push_back({clip, start, length, query, reuse});
    if (query)
        return gLog.answer;
    // The call was just appended, so size - 1 is its own index. With failAt = 1 the first call
    // prepares its action and the second returns -1 without giving its action a target.
    if (int32_t(gLog.calls.size()) - 1 == gLog.failAt)
        return -1;
    // Without this target an execution would go uncounted. That lets a test tell ranges that were
    // merely prepared from ranges that were also performed.
    action.setTarget(&gCounter);
    action.setDescription("Gain");
    return 1;
}

// One element per call, holding the clips of that call, so an empty outer list means the operation
// was never reached.
std::vector<std::vector<PAudioClip*>> gFrozen;
bool recordFreeze(const std::vector<PAudioClip*>& clips)
{
    gFrozen.push_back(clips);
    return true;
}

class PoolCommandsTest : public testing::PoolPartTest {
protected:
    void SetUp() override
    {
        // The base class goes first and the dialog backends after it. From here on, file dialogs
        // and text prompts are answered by the scripts in files and prompts, which each test fills
        // before it performs a command.
        PoolPartTest::SetUp();
        dialogs::setBackend(&files);
        dialogs::setTextPromptBackend(&prompts);
        gLog = ProcessLog();
        gCounter.executed = 0;
        gFrozen.clear();
        PPoolClipOperations operations;
        operations.freezeClipEdits = &recordFreeze;
        operations.processClipRange = &recordRange;
        // The operations belong to the controller class, not to one controller, so they can be set
        // before build() and have to be replaced by an empty set in TearDown.
        C::setClipOperations(operations);
        gTransport().setStartTime(TTime(gSecondsDomain, 0.0));
    }
    void TearDown() override
    {
        // The controller and its view go before the base class tears down, while the pool they
        // were built on is still there. The root is released last of all, because a project test's
        // pool came from it.
        drop();
        C::setClipOperations(PPoolClipOperations());
        dialogs::setTextPromptBackend(nullptr);
        dialogs::setBackend(nullptr);
        // The transport is shared by the whole program. A start time left behind by one test would
        // shift the insert and origin times of the next, so it is put back to 0 here as well as in
        // SetUp.
        gTransport().setStartTime(TTime(gSecondsDomain, 0.0));
        PoolPartTest::TearDown();
        root.reset();
    }
    // The pool becomes the pool of a project "Song".
    void makeProject()
    {
        root.reset(new MRoot(&document, "Song"));
        // The fixture owns one reference to pool. It gives up the one on the old pool and takes
        // its own on the root's pool, so the later release of pool stays balanced. Call this
        // before build(), or after drop(): a controller built earlier would stay bound to the old
        // pool.
        pool->release();
        pool = root->getPool();
        pool->retain();
    }
    // The controller as the pool window holds it: the unit of an edit controller with
    // the pool's undo processor.
    void build()
    {
        controller = new C(pool);
        edit = new GEditController();
        edit->addUnit(controller);
        edit->setActionProcessor(pool->createActionProcessor());
        frame = controller->createView(URect(0, 0, 400, 300));
        // This expands what the tree holds now. Code that adds folders or regions afterwards
        // expands the tree again.
        pool->getTree()->setAllExpanded(true);
    }
    void drop()
    {
        // Each pointer is checked and then nulled, so drop() may run in the middle of a test and
        // again from TearDown, or when build() was never called. The fixture holds its own
        // reference to the controller besides the one in edit, hence the separate release.
        if (frame)
            frame->release();
        frame = nullptr;
        if (edit)
            edit->release();
        edit = nullptr;
        if (controller)
            controller->release();
        controller = nullptr;
    }
    void select(std::initializer_list<CmObject*> objects)
    {
        selectList(std::vector<CmObject*>(objects));
    }
    // In the order given.
    void selectList(const std::vector<CmObject*>& objects)
    {
        GTreeViewer* viewer = controller->getTreeViewer();
        // The old selection is cleared first, so an empty list means that nothing is selected.
        viewer->selectAll(false);
        CmLinkedList entries;
        for (CmObject* object : objects) {
            // Folders are given as tree entries and used as they are. Clips and regions are looked
            // up by object, so they must already have an entry in the pool's tree.
            auto* entry = dynamic_cast<GTreeEntry*>(object);
            entries.add(entry ? entry : pool->getTree()->findEntry(object));
        }
        viewer->selectEntries(entries, false);
    }
    int32_t send(const char* category, const char* name, bool query, GAction* given = nullptr)
    {
        // A given action takes precedence, and then category and name are ignored. Passing one
        // lets a test keep hold of the action after it was sent.
        GAction* action = given ? given : new GAction(category, name);
        if (given)
            given->retain();
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", action, 1);
        // The tests compare the exact number: 1 for a command that is offered or done, and either
        // 0 or -1 for the ways it can be refused. A check for "not 1" would lose that difference.
        return offerMessage(controller, &message);
    }
    int32_t ask(const char* category, const char* name) { return send(category, name, true); }
    int32_t perform(const char* category, const char* name) { return send(category, name, false); }
    int32_t chooseMenuItem(int32_t tag)
    {
        // The choice arrives as a message that carries nothing but the tag, so no menu has to be
        // opened.
        FMessage message{uint32_t(1002)};
        message.setInt("Tag", tag);
        return offerMessage(controller, &message);
    }
    PRegionClip* region(PAudioClip* of, double start, double length, const char* name)
    {
        auto* marker = new MRegionMarker(start, length, name);
        // The clip gets the marker first, then the region clip is made over the same marker, and
        // its entry goes below the clip's own entry. Start and length are in frames: a region of
        // length 1000 bounces to a file of 1000 samples.
        test::addEventTo(of, marker);
        auto* made = new PRegionClip(of, marker);
        // The entry holds the pool's reference.
        pool->getTree()->insertEntry(pool->getTree()->findEntry(of), made, name ? name : "");
        pool->getTree()->setAllExpanded(true);
        // The pointer is borrowed: it lasts as long as something in the pool still holds the
        // region, and the caller must not release it.
        return made;
    }
    int32_t countIn(GTreeEntry* folder)
    {
        // A null folder and a folder that has no child list yet both count as 0.
        return folder && folder->getChildren() ? folder->getChildren()->getCount() : 0;
    }

    // Declared before root on purpose: members are destroyed in reverse order, so the document is
    // still there when the root goes.
    SongDocument document;
    Ref<MRoot> root;
    C* controller = nullptr;
    GEditController* edit = nullptr;
    UView* frame = nullptr;
    dialogs::ScriptedDialogs files;
    dialogs::ScriptedTextPrompts prompts;
};

// --- Queries -------------------------------------------------------------------------------

struct QueryRow {
    const char* category;
    const char* name;
    // The expected query answer in a pool without a project; the next field is the answer in the
    // pool of a project.
    int32_t library;
    int32_t project;
};

TEST_F(PoolCommandsTest, QueriesOfALibraryAndAProjectPoolWithOneOnlineClipSelected)
{
    // Both pools get the same rows, so a row with two different numbers marks a command that
    // depends on the kind of pool: "Save Pool" is offered in a library only, "Conform Files" in a
    // project only. "Process/Gain" gets its 1 from gLog.answer by way of recordRange.
    const QueryRow rows[] = {
        {"File", "Save Pool", 1, 0},
        {"File", "Import Audiofile", 1, 1},
        {"File", "Import from Audio CD", -1, -1},
        {"File", "No Such Command", 0, 0},
        {"Transport", "StartStop Preview", 0, 0},
        {"Media", "Import Medium", 1, 1},
        {"Media", "New Version", 1, 1},
        {"Media", "Check Files", 1, 1},
        {"Media", "Remove Missing Files", -1, -1},
        {"Media", "Reconstruct", -1, -1},
        {"Media", "Converter", 1, 1},
        {"Media", "Conform Files", -1, 1},
        {"Media", "Prepare Archive", 1, 1},
        {"Media", "Empty Trash", -1, -1},
        {"Media", "Remove Unused Media", 1, 1},
        {"Media", "Select In Project", -1, 0},
        {"Media", "Set Record Folder", -1, 0},
        {"Media", "Create Folder", 1, 1},
        {"Media", "Find", 0, 0}, // the pool's own answer: no media finder yet
        {"Media", "Update Origin", -1, -1}, // the new clip already has the origin of position 0
        {"Zoom", "Zoom In", 0, 0}, // no parent window: not this unit's
        {"Media", "Insert into Project at Cursor", 0, 0},
        {"Audio", "Bounce", -1, -1},
        {"Audio", "Freeze Edits", 0, 0},
        {"Audio", "Minimize File", 0, 0},
        {"Process", "Gain", 1, 1},
    };
    for (const bool project : {false, true}) {
        if (project) {
            // The controller of the library round is bound to that pool, so it has to go before
            // makeProject() swaps the pool.
            drop();
            makeProject();
        } else {
            makeLibrary();
        }
        build();
        PAudioClip* take = clip(project ? "Library/Audio/song.wav" : "Library/Audio/take.wav", 100);
        select({take});
        for (const QueryRow& row : rows)
            EXPECT_EQ(ask(row.category, row.name), project ? row.project : row.library)
                << (project ? "project pool: " : "library: ") << row.category << "/" << row.name;
    }
}

TEST_F(PoolCommandsTest, TheConverterIsOfferedForOnlineClipsOrNoClipAtAll)
{
    makeLibrary();
    build();
    PAudioClip* present = clip("Library/Audio/present.wav", 100);
    PAudioClip* missing = clip("Library/Audio/missing.wav", 0);
    GTreeEntry* folder = pool->getTree()->addEntry(pool->getAudioFolder(), "Loose");
    // One online clip is enough: a missing clip alone gives 0, but together with a present one
    // gives 1. A selected folder counts as no clip, so it is answered like an empty selection.
    // Clips made with length 0 are the missing ones.
    struct Row {
        std::vector<CmObject*> selected;
        int32_t answer;
    } rows[] = {
        {{}, 1},
        {{folder}, 1},
        {{missing}, 0},
        {{missing, present}, 1},
        {{present}, 1},
    };
    for (const Row& row : rows) {
        selectList(row.selected);
        EXPECT_EQ(ask("Media", "Converter"), row.answer) << row.selected.size() << " selected";
    }
}

TEST_F(PoolCommandsTest, TheModelQuestionAndTheWorkingDirectoryText)
{
    build();
    FMessage compare("ModelCompare");
    compare.setObject("Model", pool, 0);
    EXPECT_EQ(offerMessage(controller, &compare), 1);
    // The pool's tree belongs to the pool but is not the model, so the comparison is by identity
    // and answers 0.
    FMessage other("ModelCompare");
    other.setObject("Model", pool->getTree(), 0);
    EXPECT_EQ(offerMessage(controller, &other), 0);

    // The library is made after the controller was built, so the text checked below is the one the
    // controller shows after it has been told of the new working directory.
    makeLibrary();
    FMessage changed("WorkDirChanged");
    EXPECT_EQ(offerMessage(controller, &changed), 1);
    CmStr text;
    controller->getValue("projectFolder")->getString(text);
    EXPECT_EQ(std::string(text.text()), folder / "Library");
}

TEST_F(PoolCommandsTest, BeforeCloseKeepsTheStatusSwitchAndTheColumns)
{
    build();
    // Set through the value, as a click on the switch would do, so that a status different from 0
    // has to reach the settings.
    controller->getValue("infoButton")->setValue(1);
    FMessage closing("Before Close");
    offerMessage(controller, &closing);
    FDefaults* settings = FDefaultPool::getSection(PPoolInformer::kSection, PPoolInformer::kSectionVersion, false);
    // A fatal check, because the lines below use the pointer. The section exists only if closing
    // has written it.
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getInt(C::kShowStatusKey), 1);
    auto* columns = dynamic_cast<UColumnList*>(settings->getObject("Column", "UColumnList"));
    ASSERT_NE(columns, nullptr);
    // The stored list must be an object of its own, since the viewer's list goes away with the
    // view. Comparing the number of shown columns then shows that the copy carries the same state.
    EXPECT_NE(columns, controller->getTreeViewer()->getColumnList()) << "a copy";
    EXPECT_EQ(columns->countShownColumns(), controller->getTreeViewer()->getColumnList()->countShownColumns());
}

TEST_F(PoolCommandsTest, TheViewMenuSwitchesColumnsAndHideAllKeepsTheMediaColumn)
{
    build();
    UColumnList* columns = controller->getTreeViewer()->getColumnList();
    ASSERT_NE(columns, nullptr);
    UMenu* menu = controller->getViewMenu();
    CmBitSet shown;

    // Everything is shown first, so that the toggles below start from a known state whatever the
    // default columns are.
    EXPECT_EQ(chooseMenuItem(C::kShowAllTag), 1);
    // The first eight items are the column switches, with tags 1 to 8 for columns 1 to 8. The
    // items after them are commands and never carry a check mark. Column 0, the Media column, has
    // no switch of its own.
    for (int32_t i = 0; i < menu->countItems(); ++i)
        EXPECT_EQ(menu->getItem(i)->isChecked(), i < 8) << "item " << i;
    ASSERT_TRUE(columns->getShownColumns(shown));
    for (int32_t column = 0; column <= 8; ++column)
        EXPECT_TRUE(shown.test(column)) << column;

    // The same tag toggles: the first choice hides column 3 and leaves its neighbours alone, the
    // second one shows it again.
    EXPECT_EQ(chooseMenuItem(3), 1);
    EXPECT_FALSE(menu->findItemByTag(3)->isChecked());
    columns->getShownColumns(shown);
    EXPECT_FALSE(shown.test(3));
    EXPECT_TRUE(shown.test(2) && shown.test(4));
    EXPECT_EQ(chooseMenuItem(3), 1);
    columns->getShownColumns(shown);
    EXPECT_TRUE(shown.test(3));

    EXPECT_EQ(chooseMenuItem(C::kHideAllTag), 1);
    // The check marks of all eight switches go off, even for a column that may not be hidden.
    // Marks and columns are therefore checked separately.
    for (int32_t tag = 1; tag <= 8; ++tag)
        EXPECT_FALSE(menu->findItemByTag(tag)->isChecked()) << tag;
    columns->getShownColumns(shown);
    EXPECT_TRUE(shown.test(0)) << "the Media column stays";
    for (int32_t column = 1; column <= 8; ++column) {
        const UColumn* each = columns->findColumn(column);
        // A column that is not found counts as not hideable and is expected to be shown, as is one
        // without the flag.
        const bool mayHide = each && (each->getFlags() & UColumn::kHideable);
        EXPECT_EQ(shown.test(column), !mayHide) << column;
    }
    EXPECT_EQ(chooseMenuItem(C::kOptimizeWidthTag), 1);
    EXPECT_EQ(chooseMenuItem(77), 0) << "no such item";
}

// --- Folders, trash, unused media --------------------------------------------------------

TEST_F(PoolCommandsTest, CreateFolderGoesBelowTheLastFolderBeforeTheSelectionButNotIntoTheTrash)
{
    makeLibrary();
    build();
    PAudioClip* take = clip("Library/Audio/take.wav", 100);
    PAudioClip* old = clip("Library/Audio/old.wav", 100);
    pool->moveToTrash(old);
    pool->getTree()->setAllExpanded(true);

    // The folder is searched backwards from the selection, so a trashed clip leads to the trash
    // folder, where both the query and the command answer -1.
    select({old});
    EXPECT_EQ(ask("Media", "Create Folder"), -1) << "the folder before it is the trash";
    EXPECT_EQ(perform("Media", "Create Folder"), -1);

    select({take});
    // The clip lies in the audio folder, so that is the folder found for it, and the new folder
    // must raise its count by exactly one.
    const int32_t before = countIn(pool->getAudioFolder());
    EXPECT_EQ(ask("Media", "Create Folder"), 1);
    EXPECT_EQ(perform("Media", "Create Folder"), 1);
    EXPECT_EQ(countIn(pool->getAudioFolder()), before + 1);

    controller->getTreeViewer()->selectAll(false);
    EXPECT_EQ(ask("Media", "Create Folder"), -1) << "nothing selected: no folder found";
}

TEST_F(PoolCommandsTest, EmptyTrashAsksOnlyWhenMediaIsInItAndEraseDeletesTheFile)
{
    makeLibrary();
    build();
    EXPECT_EQ(ask("Media", "Empty Trash"), -1) << "an empty trash";
    // A folder is enough to make the command available, but it is not media, so emptying the trash
    // needs no alert.
    pool->getTree()->addEntry(pool->getTrashFolder(), "Old Folder");
    EXPECT_EQ(ask("Media", "Empty Trash"), 1);
    EXPECT_EQ(perform("Media", "Empty Trash"), 1);
    EXPECT_TRUE(host.alerts().records().empty()) << "only folders: no question";
    EXPECT_EQ(countIn(pool->getTrashFolder()), 0);

    PAudioClip* kept = clip("Library/Audio/kept.wav", 100);
    PAudioClip* gone = clip("Library/Audio/gone.wav", 100);
    pool->moveToTrash(kept);
    // The answer has to be queued before the command runs, because the alert is raised and
    // answered inside perform().
    host.answerNextAlert("Cancel");
    EXPECT_EQ(perform("Media", "Empty Trash"), -1);
    ASSERT_EQ(host.alerts().records().size(), 1u);
    EXPECT_EQ(host.alerts().records()[0].request.message,
              "Do you want to erase the files from hard disk or only remove clips from pool?");
    // After the cancel both clips are still counted: one in the trash, one outside. The next round
    // finds the first clip still there and need not move it again.
    EXPECT_EQ(pool->countMedia(), 2);

    host.answerNextAlert("Remove from Pool");
    EXPECT_EQ(perform("Media", "Empty Trash"), 1);
    EXPECT_EQ(pool->countMedia(), 1);
    EXPECT_TRUE(fs::exists(folder / "Library/Audio/kept.wav")) << "removed from the pool only";

    pool->moveToTrash(gone);
    host.answerNextAlert("Erase");
    EXPECT_EQ(perform("Media", "Empty Trash"), 1);
    EXPECT_EQ(pool->countMedia(), 0);
    EXPECT_FALSE(fs::exists(folder / "Library/Audio/gone.wav"));
}

TEST_F(PoolCommandsTest, RemoveUnusedMediaCancelsOrTrashesOrRemoves)
{
    makeLibrary();
    build();
    PAudioClip* a = clip("Library/Audio/a.wav", 100);
    clip("Library/Audio/b.wav", 100);
    // Cancelling here still gives 1, while cancelling "Empty Trash" gives -1.
    host.answerNextAlert("Cancel");
    EXPECT_EQ(perform("Media", "Remove Unused Media"), 1);
    EXPECT_FALSE(pool->isInTrash(a));
    host.answerNextAlert("Trash");
    EXPECT_EQ(perform("Media", "Remove Unused Media"), 1);
    EXPECT_TRUE(pool->isInTrash(a));
    EXPECT_EQ(ask("Media", "Remove Unused Media"), -1) << "everything is in the trash";
    EXPECT_EQ(host.alerts().records()[0].request.message, "Move to trash or remove from pool?");
}

TEST_F(PoolCommandsTest, RemoveMissingFilesTakesTheMissingItemsAway)
{
    makeLibrary();
    build();
    clip("Library/Audio/here.wav", 100);
    clip("Library/Audio/lost.wav", 0);
    EXPECT_EQ(ask("Media", "Remove Missing Files"), 1);
    // The result is not checked here; the media count and the second query below show the effect.
    perform("Media", "Remove Missing Files");
    EXPECT_EQ(pool->countMedia(), 1);
    EXPECT_EQ(ask("Media", "Remove Missing Files"), -1);
}

// --- Origin and record folder ----------------------------------------------------------------

TEST_F(PoolCommandsTest, UpdateOriginIsThePositionPlusTheProjectStartAndSkipsEqualItems)
{
    makeLibrary();
    build();
    gTransport().setStartTime(TTime(gSecondsDomain, 3600.0));
    // With the transport at position 0 and a project start of one hour, the new origin is 0 + 3600
    // = 3600 seconds.
    const double origin = gTransport().getPositionSeconds() + 3600.0;
    PAudioClip* same = clip("Library/Audio/same.wav", 100);
    PAudioClip* other = clip("Library/Audio/other.wav", 100);
    // Set by hand, so that one clip is sure to match and the other to differ. Alone, the matching
    // clip gives -1; one differing clip in the selection is enough for 1.
    same->setOriginTime(origin);
    other->setOriginTime(12.0);
    select({same});
    EXPECT_EQ(ask("Media", "Update Origin"), -1) << "nothing differs";
    EXPECT_EQ(perform("Media", "Update Origin"), -1);
    select({same, other});
    EXPECT_EQ(ask("Media", "Update Origin"), 1);
    EXPECT_EQ(perform("Media", "Update Origin"), 1);
    EXPECT_DOUBLE_EQ(other->getOriginTime(), origin);
    EXPECT_DOUBLE_EQ(same->getOriginTime(), origin);
}

TEST_F(PoolCommandsTest, SetRecordFolderTakesFoldersInAudioOrAtTheTopButNotVideoOrTrash)
{
    // The command needs a project: for a library the query table above expects -1.
    makeProject();
    build();
    GTree* tree = pool->getTree();
    GTreeEntry* takes = tree->addEntry(pool->getAudioFolder(), "Takes");
    GTreeEntry* deeper = tree->addEntry(takes, "Deeper");
    GTreeEntry* top = tree->addEntry(tree->getRoot(), "Top");
    GTreeEntry* belowTop = tree->addEntry(top, "Below Top");
    tree->setAllExpanded(true);
    struct Row {
        GTreeEntry* folder;
        int32_t answer;
        const char* why;
    } rows[] = {
        {pool->getAudioFolder(), 0, "already the record folder"},
        {takes, 1, "inside the audio folder"},
        {deeper, 1, "anywhere below the audio folder"},
        {top, 1, "directly below the root"},
        {belowTop, 0, "below another top folder"},
        {pool->getVideoFolder(), 0, "the video folder"},
        {pool->getTrashFolder(), 0, "the trash"},
    };
    for (const Row& row : rows) {
        // A pool need not have all of the special folders, so a row without one is skipped.
        if (!row.folder)
            continue;
        select({row.folder});
        EXPECT_EQ(ask("Media", "Set Record Folder"), row.answer) << row.why;
    }
    // selectList() keeps this order, so the folder that does not qualify really comes first and
    // has to be passed over.
    select({belowTop, deeper});
    EXPECT_EQ(perform("Media", "Set Record Folder"), 1);
    EXPECT_EQ(pool->getRecordFolder(), deeper) << "the first that qualifies";
    CmStr text;
    controller->getValue("recordFolder")->getString(text);
    EXPECT_NE(std::string(text.text()).find("Takes\\Deeper"), std::string::npos) << text.text();
    select({pool->getAudioFolder()});
    // The same folder was refused in the first row. The refusal hangs on the current record
    // folder, not on the folder itself.
    EXPECT_EQ(ask("Media", "Set Record Folder"), 1) << "the audio folder once it is not the record folder";
}

// --- Inserting into the project ------------------------------------------------------------

TEST_F(PoolCommandsTest, TheOriginTimeWrapsIntoTheDayOnce)
{
    // The time is origin minus start, with a negative origin taken as 0, and one day (86400 s)
    // added if the result is below 0. First row: 10 - 86390 = -86380, plus 86400 gives 20. Third
    // row, without an origin: 0 - 100 = -100, which gives 86300.
    struct Row {
        double origin, start, time;
    } rows[] = {
        {10.0, 86390.0, 20.0},     // 00:00:10 in a project starting at 23:59:50
        {-1.0, 0.0, 0.0},          // no origin
        {-1.0, 100.0, 86300.0},    // no origin: as 0, minus the start, wrapped
        {100.0, 100.0, 0.0},       // at the start
        {99.5, 100.0, 86399.5},    // just before it
        {100.5, 100.0, 0.5},       // just after it
        {0.0, 0.0, 0.0},
    };
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(originInsertTime(row.origin, row.start), row.time) << row.origin << " from " << row.start;
}

TEST_F(PoolCommandsTest, InsertSendsTheEligibleObjectsWithTheirTimesToTheProjectWindow)
{
    makeProject();
    build();
    PAudioClip* first = clip("Library/Audio/first.wav", 4000);
    PAudioClip* second = clip("Library/Audio/second.wav", 4000);
    PAudioClip* missing = clip("Library/Audio/missing.wav", 0);
    PAudioClip* trashed = clip("Library/Audio/trashed.wav", 100);
    pool->moveToTrash(trashed);
    first->setOriginTime(10.0);
    second->setOriginTime(86395.0);
    PRegionClip* verse = region(first, 100.0, 200.0, "Verse");
    GTreeEntry* loose = pool->getTree()->addEntry(pool->getAudioFolder(), "Loose");
    pool->getTree()->setAllExpanded(true);

    // The clip itself is eligible, so the 0 can only come from the missing window.
    select({first});
    EXPECT_EQ(ask("Media", "Insert into Project at Origin"), 0) << "no project window yet";
    auto* window = new ProjectWindowStandIn(URect(0, 0, 300, 200), UWindow::kStyleCloseBox, "Song", &journal);
    window->root = root.get();
    // Named with its class because the fixture's own controller member hides the one of the base
    // class.
    WindowTest::controller->addDocumentWindow(window);
    window->show();

    ASSERT_EQ(UDesktop::getDesktop()->findWindowForModel("UWindow", root.get()), window);
    EXPECT_EQ(first->getFileStatus(), PMediaDescriptor::kStatusPresent);
    select({loose, missing, trashed});
    EXPECT_EQ(ask("Media", "Insert into Project at Origin"), 0) << "nothing eligible";
    // Eligible and ineligible objects alternate here, so the result shows both that the folder,
    // the missing and the trashed clip are left out and that the others keep their order.
    select({loose, first, missing, second, trashed, verse});
    EXPECT_EQ(ask("Media", "Insert into Project at Origin"), 1);
    EXPECT_TRUE(window->inserts.empty()) << "a query sends nothing";

    gTransport().setStartTime(TTime(gSecondsDomain, 86390.0));
    EXPECT_EQ(perform("Media", "Insert into Project at Origin"), 1);
    ASSERT_EQ(window->inserts.size(), 1u);
    // This refers into the window's vector and is no longer valid once another insert is appended,
    // so it is used only before the next perform().
    const Inserted& atOrigin = window->inserts[0];
    EXPECT_EQ(atOrigin.objects, (std::vector<CmObject*>{first, second, verse}));
    ASSERT_EQ(atOrigin.times.size(), 3u);
    // 10 - 86390 wraps to 20, while 86395 - 86390 = 5 needs no wrap.
    EXPECT_DOUBLE_EQ(atOrigin.times[0], 20.0);
    EXPECT_DOUBLE_EQ(atOrigin.times[1], 5.0);
    EXPECT_DOUBLE_EQ(atOrigin.times[2], originInsertTime(verse->getOriginTime(), 86390.0));
    EXPECT_TRUE(atOrigin.hasTime);
    EXPECT_EQ(atOrigin.selectedTrack, 1);
    EXPECT_EQ(atOrigin.oneTrack, 0) << "whole media items go in";

    select({verse});
    EXPECT_EQ(perform("Media", "Insert into Project at Origin"), 1);
    ASSERT_EQ(window->inserts.size(), 2u);
    // One track is asked for when the selection holds nothing but regions. A single whole clip
    // among them, as in the next selection, sets it back to 0.
    EXPECT_EQ(window->inserts[1].oneTrack, 1) << "only regions";

    select({first, verse});
    EXPECT_EQ(perform("Media", "Insert into Project at Cursor"), 1);
    ASSERT_EQ(window->inserts.size(), 3u);
    EXPECT_EQ(window->inserts[2].times, (std::vector<double>{0.0, 0.0}));
    EXPECT_FALSE(window->inserts[2].hasTime);
    EXPECT_EQ(window->inserts[2].oneTrack, 0);

    // Not a time editor: at position 0 without the dialog.
    EXPECT_EQ(perform("Media", "Insert into Project at Timecode Position"), 1);
    ASSERT_EQ(window->inserts.size(), 4u);
    EXPECT_EQ(window->inserts[3].times, (std::vector<double>{0.0, 0.0}));
    // The times are the same zeros as for the cursor, so the "Time" attribute is the sole
    // difference between the two inserts.
    EXPECT_TRUE(window->inserts[3].hasTime);
    window->close();
}

// --- Clip commands ---------------------------------------------------------------------------

TEST_F(PoolCommandsTest, FreezeEditsNeedsAnEditedOnlineClip)
{
    makeLibrary();
    build();
    PAudioClip* plain = clip("Library/Audio/plain.wav", 100);
    select({plain});
    // recordFreeze is installed, so the 0 comes from the clip having no edits, not from a missing
    // operation.
    EXPECT_EQ(ask("Audio", "Freeze Edits"), 0);
    EXPECT_EQ(perform("Audio", "Freeze Edits"), 0);
    EXPECT_TRUE(gFrozen.empty());
}

TEST_F(PoolCommandsTest, BounceWritesNumberedFilesForRegionsAndReplacesAWholeVersion)
{
    makeLibrary();
    build();
    PAudioClip* take = clip("Library/Audio/take.wav", 4000);
    PRegionClip* verse = region(take, 100.0, 1000.0, "Verse");
    // It bears the same name as the first region, so both compete for one file name. With
    // Verse.wav already in the folder they have to become Verse-01 and Verse-02.
    PRegionClip* chorus = region(take, 2000.0, 500.0, "Verse");
    PRegionClip* unnamed = region(take, 3000.0, 300.0, nullptr);
    // The space and the non-ASCII letter check that the chosen path survives the way through the
    // dialog, the writer and the tool below.
    const fs::path out = folder / "Out Ö";
    fs::create_directories(out);
    test::writeAudio((out / "Verse.wav").string(), test::AudioShape());

    select({take});
    EXPECT_EQ(ask("Audio", "Bounce"), -1) << "version 0 is not offered";
    select({verse, chorus, unnamed});
    EXPECT_EQ(ask("Audio", "Bounce"), 1);
    files.choose({out.string()});
    EXPECT_EQ(perform("Audio", "Bounce"), 1);
    EXPECT_TRUE(prompts.requests().empty()) << "regions are not asked for a name";
    EXPECT_TRUE(fs::exists(out / "Verse-01.wav")) << "numbered past the existing file";
    EXPECT_TRUE(fs::exists(out / "Verse-02.wav"));
    EXPECT_TRUE(fs::exists(out / "take.wav")) << "a region without a name takes the clip's";
    // The clip and its three bounced regions: 1 + 3.
    EXPECT_EQ(pool->countMedia(), 4);
    // The outside tool reads the region's frames.
    std::string info;
    // The quotes are needed for the space in the folder name. If the tool cannot be run or prints
    // nothing, info stays empty and the comparison below fails.
    if (FILE* pipe = popen(("soxi -s '" + (out / "Verse-01.wav").string() + "'").c_str(), "r")) {
        char line[64] = {};
        if (fgets(line, sizeof line, pipe))
            info = line;
        pclose(pipe);
    }
    EXPECT_EQ(info, "1000\n");
    // The chosen folder is kept as a default, so it can be loaded again under this name.
    FNPath stored(kPathFolder);
    ASSERT_TRUE(stored.loadDefault("Media Export Folder"));
    // Index 0 is the clip the test began with, so index 1 is the first medium that the bounce
    // added.
    PMediaDescriptor* made = pool->getMediaAt(1);
    EXPECT_TRUE(made->hasMediaFlag(PMediaDescriptor::kCreated));

    // A whole clip of a second version: asked for a name, stripped of path parts.
    pool->newVersion(take);
    PAudioClip* version = nullptr;
    // newVersion()'s result is not used here, so the new version is looked up by its number; the
    // original clip is version 0.
    for (int32_t i = 0; i < pool->countMedia(); ++i)
        if (auto* each = dynamic_cast<PAudioClip*>(pool->getMediaAt(i)); each && each->getVersion() >= 1)
            version = each;
    ASSERT_NE(version, nullptr);
    select({version});
    EXPECT_EQ(ask("Audio", "Bounce"), 1);
    files.choose({out.string()});
    prompts.type("../Mix");
    EXPECT_EQ(perform("Audio", "Bounce"), 1);
    ASSERT_EQ(prompts.requests().size(), 1u);
    EXPECT_EQ(prompts.requests()[0].title, "File Name");
    EXPECT_EQ(prompts.requests()[0].label, "Type in file name");
    EXPECT_TRUE(fs::exists(out / "Mix.wav")) << "the separator and the dots went, the name stays in the folder";
    // The output folder lies directly below this one, so this is where an unstripped "../Mix"
    // would have landed.
    EXPECT_FALSE(fs::exists(folder / "Mix.wav"));
    // The clip object stays and is changed in place: it becomes version 0 of a new medium whose
    // file is Mix.wav.
    EXPECT_EQ(version->getVersion(), 0);
    EXPECT_TRUE(version->hasMediaFlag(PMediaDescriptor::kCreated));
    EXPECT_NE(std::string(version->getFile(0)->fullPath().text()).find("/Mix.wav"), std::string::npos);
}

TEST_F(PoolCommandsTest, AnAbortedBounceDeletesTheNewRegionFilesOnly)
{
    makeLibrary();
    build();
    PAudioClip* take = clip("Library/Audio/take.wav", 4000);
    PRegionClip* intro = region(take, 0.0, 1000.0, "Intro");
    pool->newVersion(take);
    PAudioClip* version = nullptr;
    for (int32_t i = 0; i < pool->countMedia(); ++i)
        if (auto* each = dynamic_cast<PAudioClip*>(pool->getMediaAt(i)); each && each->getVersion() >= 1)
            version = each;
    ASSERT_NE(version, nullptr);
    const fs::path out = folder / "Out";
    fs::create_directories(out);
    // The region needs no name and comes first, so its file is already written when the prompt for
    // the version is cancelled. That is the file the abort has to remove.
    select({intro, version});
    files.choose({out.string()});
    prompts.cancel();
    EXPECT_EQ(perform("Audio", "Bounce"), 1);
    EXPECT_FALSE(fs::exists(out / "Intro.wav")) << "the region's new file went with the abort";
    // The original clip and its second version, the same two as before the command.
    EXPECT_EQ(pool->countMedia(), 2) << "no region clip added";

    files.cancel();
    // Without a folder nothing has begun, and the answer is -1; the cancelled name prompt above
    // still gave 1.
    EXPECT_EQ(perform("Audio", "Bounce"), -1) << "no folder chosen";
}

TEST_F(PoolCommandsTest, ProcessesSkipOverlappingRegionsAndAskTheSettingsOnce)
{
    makeLibrary();
    build();
    PAudioClip* take = clip("Library/Audio/take.wav", 4000);
    PAudioClip* other = clip("Library/Audio/other.wav", 4000);
    PRegionClip* a = region(take, 0.0, 1000.0, "A");
    // A covers frames 0 to 1000, B 1000 to 1500, and C starts at 1501. Touching already counts as
    // overlapping, so B is a double of A, while C keeps a gap of one frame. D has A's range, but
    // in another clip, and so does not collide.
    PRegionClip* touching = region(take, 1000.0, 500.0, "B");   // starts where A ends
    PRegionClip* apart = region(take, 1501.0, 100.0, "C");      // one frame after B ends
    PRegionClip* elsewhere = region(other, 0.0, 1000.0, "D");   // same range, other clip

    select({a, touching, apart, elsewhere});
    EXPECT_EQ(ask("Process", "Gain"), 1);
    // Four regions are selected, yet the query asks about the first one alone.
    ASSERT_EQ(gLog.calls.size(), 1u);
    EXPECT_EQ(gLog.calls[0].start, 0);
    EXPECT_EQ(gLog.calls[0].length, 1000);
    EXPECT_TRUE(gLog.calls[0].query);

    // The query's call is removed, so that the indexes below count from the first prepare call.
    gLog.calls.clear();
    host.answerNextAlert("Cancel");
    EXPECT_EQ(perform("Process", "Gain"), -1);
    EXPECT_TRUE(gLog.calls.empty());
    ASSERT_EQ(host.alerts().records().size(), 1u);
    EXPECT_EQ(host.alerts().records()[0].request.message,
              "You have selected regions for processing\nthat refer to overlapping audio material!");

    host.answerNextAlert("Skip Doubles");
    auto* action = new GAction("Process", "Gain");
    EXPECT_EQ(send("Process", "Gain", false, action), 1);
    ASSERT_EQ(gLog.calls.size(), 3u) << "the touching region is a double";
    EXPECT_EQ(gLog.calls[0].clip, take);
    EXPECT_EQ(gLog.calls[1].start, 1501);
    EXPECT_EQ(gLog.calls[2].clip, other);
    // The first call gets its settings afresh and the later ones are told to reuse them, so the
    // user is asked once for the whole selection.
    EXPECT_FALSE(gLog.calls[0].reuse);
    EXPECT_TRUE(gLog.calls[1].reuse);
    EXPECT_TRUE(gLog.calls[2].reuse);
    EXPECT_EQ(gCounter.executed, 3) << "one sub-action per region, performed together";
    action->release();

    // A refusal stops the loop: nothing is handed on.
    gLog = ProcessLog();
    gCounter.executed = 0;
    // The second call refuses. A and C do not overlap, so no alert comes up and none has to be
    // answered.
    gLog.failAt = 1;
    select({a, apart});
    action = new GAction("Process", "Gain");
    // The command still counts as handled although a range was refused; the failure shows only in
    // the counter staying at 0.
    EXPECT_EQ(send("Process", "Gain", false, action), 1);
    EXPECT_EQ(gLog.calls.size(), 2u);
    EXPECT_EQ(gCounter.executed, 0) << "the first stays unperformed";
    action->release();

    controller->getTreeViewer()->selectAll(false);
    EXPECT_EQ(ask("Process", "Gain"), 0) << "no clip or region";
}

TEST_F(PoolCommandsTest, StartStopPreviewFlipsThePreviewSwitch)
{
    build();
    // The query answers 0 here while the command itself still works, so the two are checked
    // separately.
    EXPECT_EQ(ask("Transport", "StartStop Preview"), 0);
    EXPECT_EQ(perform("Transport", "StartStop Preview"), 1);
    EXPECT_EQ(controller->getValue("preview")->getValue(), 1);
    EXPECT_EQ(perform("Transport", "StartStop Preview"), 1);
    EXPECT_EQ(controller->getValue("preview")->getValue(), 0);
}

}} // namespace
} // namespace lumetra
