// The browser table's cells on a real project: the kind of every row and column (with and
// without the list editor's arrow column), the texts, the inline editors' ranges at their
// bounds, the edits as undoable commands with their names, the immediate mute toggle,
// the locks, and the order of rows sorted by a column.
#include "framework/GAction.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "midi/data/MSmfEvent.h"
#include "midi/setup/PControllerValue.h"
#include "platform/dialogs/TextPrompt.h"
#include "midi/setup/PMidiValues.h"
#include "model/MMarkerEvent.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MTempoCommand.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "mixer/ui/PDbValue.h"
#include "model/PPool.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PMidiEvent.h"
#include "project/browser/LeEventFilter.h"
#include "project/browser/tests/BrowserTestSupport.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TTime.h"
#include "transport/values/TTempoValue.h"
#include "transport/values/TTimeValue.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/tests/ViewTestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using I = PArrInformer;

class BrowserCellsTest : public test::BrowserProject {
protected:
    void SetUp() override
    {
        BrowserProject::SetUp();
        makeInformer();
        viewer = new GTreeViewer(URect(0, 0, 600, 400), informer, 0);
        tempo = firstOf(root->getTempoTrack()->getNode());
        signature = firstOf(root->getSignatureTrack()->getNode());
    }
    void TearDown() override
    {
        if (viewer) {
            viewer->setEditControl(nullptr);
            viewer->release();
        }
        BrowserProject::TearDown();
    }
    static MEvent* firstOf(MDataNode* node)
    {
        MAccessor* reader = node ? node->createAccessor(MDataNode::kRead) : nullptr;
        MEvent* first = reader ? reader->next() : nullptr;
        if (reader)
            reader->release();
        return first;
    }
    GTreeEntry* keysEntry() { return entryFor(tree->getRoot(), keys); }
    GTreeEntry* partEntry() { return entryFor(keysEntry(), keysPart); }
    GTreeEntry* eventEntry(CmObject* event) { return entryFor(partEntry(), event); }
    GTreeEntry* tempoEntry()
    {
        return entryFor(entryFor(tree->getRoot(), root->getTempoTrack()), tempo);
    }
    GTreeEntry* signatureEntry(CmObject* event)
    {
        return entryFor(entryFor(tree->getRoot(), root->getSignatureTrack()), event);
    }
    std::string text(GTreeEntry* entry, int32_t column)
    {
        CmStr shown;
        informer->getCellText(entry, column, shown);
        return shown.text() ? shown.text() : "";
    }
    // The editor a click opens, or none.
    UValue* clickEditor(GTreeEntry* entry, int32_t column)
    {
        viewer->setEditControl(nullptr);
        if (!informer->onCellClick(entry, URect(10, 10, 90, 26), column, viewer, 0))
            return nullptr;
        UControl* control = viewer->getEditControl();
        return control ? control->getValue() : nullptr;
    }
    MEditContext* parentContextOf(GTreeEntry* entry)
    {
        return linkOf(entry->getParent())->getContext();
    }
    std::string lastUndo()
    {
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    int32_t undoDepth()
    {
        int32_t depth = 0;
        GActionProcessor* processor = root->getActionProcessor();
        while (processor->getUndoAction() && depth < 50) {
            processor->undo();
            ++depth;
        }
        for (int32_t i = 0; i < depth; ++i)
            processor->redo();
        return depth;
    }

    GTreeViewer* viewer = nullptr;
    MEvent* tempo = nullptr;
    MEvent* signature = nullptr;
};

// Straight from the table of kinds: every row kind in every column of its set, the notes
// as extra rows, and one column past the set.
TEST_F(BrowserCellsTest, EveryRowAndColumnHasTheKindOfTheTable)
{
    ASSERT_NE(bassVolume, nullptr);
    GTreeEntry* bassEntry = entryFor(tree->getRoot(), bass);
    GTreeEntry* automation = nullptr;
    tree->fetchChildren(bassEntry);
    for (GTreeEntry* child = bassEntry->getFirstChild(); child; child = child->getNextSibling())
        if (linkOf(child)->is(PArrBrowseLink::kAutomationGroup))
            automation = child;
    ASSERT_NE(automation, nullptr);
    GTreeEntry* lane = entryFor(automation, bassVolume);
    ASSERT_NE(lane, nullptr);
    tree->fetchChildren(lane);
    GTreeEntry* point = lane->getFirstChild();
    ASSERT_NE(point, nullptr);

    const struct {
        const char* row;
        GTreeEntry* entry;
        std::vector<int32_t> kinds; // columns 0, 1, ... and one more past the set
    } table[] = {
        {"track", keysEntry(), {I::CellName, I::CellNone, I::CellNone}},
        {"tempo event", tempoEntry(), {I::CellTempoPosition, I::CellTempo, I::CellTempoType, I::CellNone}},
        {"signature event", signatureEntry(signature), {I::CellSignatureBar, I::CellSignature, I::CellNone}},
        {"MIDI part", partEntry(),
         {I::CellName, I::CellStart, I::CellEnd, I::CellLength, I::CellOffset, I::CellMute, I::CellNone}},
        {"note", eventEntry(note),
         {I::CellName, I::CellStart, I::CellEnd, I::CellLength, I::CellPitch, I::CellData2, I::CellChannel,
          I::CellComment, I::CellNone}},
        // Note 4: End and Length only for notes; note 5: the number cell by the event's kind.
        {"controller", eventEntry(controller),
         {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellControllerNumber, I::CellData2,
          I::CellChannel, I::CellComment, I::CellNone}},
        {"poly pressure", eventEntry(poly),
         {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellPitch, I::CellData2, I::CellChannel,
          I::CellComment, I::CellNone}},
        {"program change", eventEntry(program),
         {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellData1, I::CellData2, I::CellChannel,
          I::CellComment, I::CellNone}},
        {"pitch bend", eventEntry(bend),
         {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellData1, I::CellData2, I::CellChannel,
          I::CellComment, I::CellNone}},
        // Notes 5 and 6: a system-exclusive event shows only its bytes.
        {"system exclusive", eventEntry(sysex),
         {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellNone, I::CellNone, I::CellNone,
          I::CellComment, I::CellNone}},
        {"automation value", point, {I::CellStart, I::CellParamValue, I::CellNone}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.row);
        ASSERT_NE(row.entry, nullptr);
        for (int32_t column = 0; column < int32_t(row.kinds.size()); ++column)
            EXPECT_EQ(informer->getCellKind(row.entry, column), row.kinds[size_t(column)]) << "column " << column;
    }
    EXPECT_EQ(informer->getCellKind(nullptr, 0), I::CellNone);
    EXPECT_EQ(informer->getCellKind(tree->getRoot(), -1), I::CellNone);
}

// The list editor's table: column 0 is the arrow, every other column moves one to the right.
TEST_F(BrowserCellsTest, TheArrowColumnShiftsEveryOtherColumnByOne)
{
    makeInformer(true);
    GTreeEntry* part = partEntry();
    std::unique_ptr<UColumnList, void (*)(UColumnList*)> columns(new UColumnList,
                                                                [](UColumnList* list) { list->release(); });
    ASSERT_TRUE(informer->getColumns(linkOf(part), columns.get(), true));
    ASSERT_TRUE(informer->hasArrowColumn());
    GTreeEntry* noteRow = eventEntry(note);
    const int32_t shifted[] = {I::CellListArrow, I::CellName,  I::CellStart,   I::CellEnd,     I::CellLength,
                               I::CellPitch,     I::CellData2, I::CellChannel, I::CellComment, I::CellNone};
    for (int32_t column = 0; column < int32_t(std::size(shifted)); ++column)
        EXPECT_EQ(informer->getCellKind(noteRow, column), shifted[column]) << "column " << column;
    EXPECT_EQ(informer->getTitleColumn(), 1);
}

TEST_F(BrowserCellsTest, TheMidiCellsShowTheirValues)
{
    CmStr pitch, controllerName;
    PMidiNoteValue::textFor(60, pitch);
    PControllerValue::textFor(7, controllerName);
    const struct {
        const char* what;
        GTreeEntry* entry;
        int32_t column;
        std::string shown;
    } table[] = {
        {"note pitch", eventEntry(note), 4, pitch.text()},
        {"note velocity", eventEntry(note), 5, "100"},
        {"note channel, counted from 1", eventEntry(note), 6, "1"},
        {"controller number", eventEntry(controller), 4, controllerName.text()},
        {"controller value", eventEntry(controller), 5, "90"},
        {"program change, counted from 1", eventEntry(program), 4, "5"},
        {"pitch bend value", eventEntry(bend), 4, "8192"},
        {"pitch bend has no second byte", eventEntry(bend), 5, ""},
        {"system exclusive bytes", eventEntry(sysex), 7, "F0,43,10,4C,F7"},
        {"system exclusive has no channel", eventEntry(sysex), 6, ""},
        {"a part not muted", partEntry(), 5, "-"},
        {"a tempo of 120", tempoEntry(), 1, "120.00"},
        {"a jump", tempoEntry(), 2, "Jump"},
        {"the first bar", signatureEntry(signature), 0, "1"},
        {"four four", signatureEntry(signature), 1, "4/4"},
    };
    for (const auto& row : table)
        EXPECT_EQ(text(row.entry, row.column), row.shown) << row.what;
    keysPart->setMuted(true);
    EXPECT_EQ(text(partEntry(), 5), "Muted");
}

// At most ten bytes of a system-exclusive message are shown: "F0" and nine more.
TEST_F(BrowserCellsTest, TheSysexCommentShowsTenBytesAtMost)
{
    const struct {
        int32_t size;
        std::string shown;
    } table[] = {
        {9, "F0,01,02,03,04,05,06,07,F7"},
        {10, "F0,01,02,03,04,05,06,07,08,F7"},
        {11, "F0,01,02,03,04,05,06,07,08,09"},
    };
    for (const auto& row : table) {
        std::vector<uint8_t> bytes{0xF0};
        for (int32_t i = 1; i < row.size - 1; ++i)
            bytes.push_back(uint8_t(i));
        bytes.push_back(0xF7);
        auto* message = addEvent(keysPart, new MMidiSysex(bytes.data(), int32_t(bytes.size())), 3.0);
        tree->refetchChildren(partEntry());
        EXPECT_EQ(text(eventEntry(message), 7), row.shown) << row.size << " bytes";
    }
}

// Every editor clamps what is typed into its range: at each bound, one inside and one past.
TEST_F(BrowserCellsTest, EveryEditorClampsToItsRange)
{
    auto* later = new MTimeSignatureEvent(1920 * 4, 3, 4);
    MAccessor* writer = root->getSignatureTrack()->getNode()->createAccessor(MDataNode::kWrite);
    ASSERT_TRUE(writer->insert(later));
    writer->release();
    const struct {
        const char* what;
        GTreeEntry* entry;
        int32_t column;
        int32_t min;
        int32_t max;
    } table[] = {
        {"program change", eventEntry(program), 4, 1, 128},
        {"data byte", eventEntry(controller), 5, 0, 127},
        {"channel", eventEntry(note), 6, 1, 16},
        {"pitch bend", eventEntry(bend), 4, 0, 16383},
        {"bar", signatureEntry(later), 0, 1, 100000},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        UValue* value = clickEditor(row.entry, row.column);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getMin(), row.min);
        EXPECT_EQ(value->getMax(), row.max);
        for (const auto& [typed, kept] : {std::pair{row.min - 1, row.min}, std::pair{row.min, row.min},
                                          std::pair{row.min + 1, row.min + 1}, std::pair{row.max - 1, row.max - 1},
                                          std::pair{row.max, row.max}, std::pair{row.max + 1, row.max}}) {
            value->setValue(typed);
            EXPECT_EQ(value->getValue(), kept) << "typed " << typed;
        }
    }
    auto* bpm = dynamic_cast<UFloatValue*>(clickEditor(tempoEntry(), 1));
    ASSERT_NE(bpm, nullptr);
    for (const auto& [typed, kept] : {std::pair{0.99f, 1.0f}, std::pair{1.0f, 1.0f}, std::pair{300.0f, 300.0f},
                                      std::pair{300.01f, 300.0f}}) {
        bpm->setFloatValue(typed);
        EXPECT_FLOAT_EQ(bpm->getFloatValue(), kept);
    }
    EXPECT_FLOAT_EQ(bpm->getFloatMin(), 1.0f);
}

// Each edit is one undo step under its own name; an unchanged value performs nothing.
TEST_F(BrowserCellsTest, EditsAreUndoableCommandsWithTheirNames)
{
    struct Case {
        const char* what;
        std::function<GTreeEntry*()> entry;
        int32_t column;
        int32_t typed;
        const char* description;
        std::function<int32_t()> read;
        int32_t before;
        int32_t after;
        bool own;
    };
    const Case table[] = {
        {"pitch", [&] { return eventEntry(note); }, 4, 62, "Modify Pitch", [&] { return note->getData1(); }, 60, 62,
         true},
        {"controller number", [&] { return eventEntry(controller); }, 4, 10, "Set Controller Type",
         [&] { return controller->getData1(); }, 7, 10, true},
        {"controller value", [&] { return eventEntry(controller); }, 5, 64, "Set MIDI Data 2",
         [&] { return controller->getData2(); }, 90, 64, true},
        {"program counted from 1", [&] { return eventEntry(program); }, 4, 1, "Set MIDI Data 1",
         [&] { return program->getData1(); }, 4, 0, true},
        {"channel counted from 1", [&] { return eventEntry(note); }, 6, 16, "Set MIDI Channel",
         [&] { return note->getChannel(); }, 0, 15, true},
        {"pitch bend", [&] { return eventEntry(bend); }, 4, 0, "Set PitchBend", [&] { return bend->getValue(); },
         8192, 0, true},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.what);
        GTreeEntry* entry = row.entry();
        ASSERT_NE(entry, nullptr);
        UValue* value = clickEditor(entry, row.column);
        ASSERT_NE(value, nullptr);
        // The value as it opened changes nothing.
        const int32_t depth = undoDepth();
        informer->setCellValue(entry, row.column, value, URect());
        EXPECT_EQ(undoDepth(), depth);
        informer->setOwnChange(false);
        value->setValue(row.typed);
        informer->setCellValue(entry, row.column, value, URect());
        EXPECT_EQ(row.read(), row.after);
        EXPECT_EQ(lastUndo(), row.description);
        EXPECT_EQ(informer->isOwnChange(), row.own);
        root->getActionProcessor()->undo();
        EXPECT_EQ(row.read(), row.before);
        root->getActionProcessor()->redo();
        EXPECT_EQ(row.read(), row.after);
        root->getActionProcessor()->undo();
        viewer->setEditControl(nullptr);
    }
}

TEST_F(BrowserCellsTest, ProgramChangesAreShownAndTypedFromOne)
{
    program->setData1(0);
    EXPECT_EQ(text(eventEntry(program), 4), "1");
    UValue* value = clickEditor(eventEntry(program), 4);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getValue(), 1);
    const int32_t depth = undoDepth();
    informer->setCellValue(eventEntry(program), 4, value, URect());
    EXPECT_EQ(undoDepth(), depth) << "entering 1 changes nothing";
    value->setValue(5);
    informer->setCellValue(eventEntry(program), 4, value, URect());
    EXPECT_EQ(program->getData1(), 4);
}

TEST_F(BrowserCellsTest, TheTempoAndTheSignatureAreEditedInOneStep)
{
    auto* bpm = dynamic_cast<UFloatValue*>(clickEditor(tempoEntry(), 1));
    ASSERT_NE(bpm, nullptr);
    bpm->setFloatValue(90.0f);
    informer->setCellValue(tempoEntry(), 1, bpm, URect());
    EXPECT_EQ(lastUndo(), "Set Tempo");
    EXPECT_EQ(text(tempoEntry(), 1), "90.00");
    root->getActionProcessor()->undo();
    EXPECT_EQ(text(tempoEntry(), 1), "120.00");

    auto* fraction = dynamic_cast<URationalValue*>(clickEditor(signatureEntry(signature), 1));
    ASSERT_NE(fraction, nullptr);
    fraction->setFraction(3, 4);
    informer->setCellValue(signatureEntry(signature), 1, fraction, URect());
    EXPECT_EQ(lastUndo(), "Modify Signature");
    EXPECT_EQ(text(signatureEntry(signature), 1), "3/4");
    root->getActionProcessor()->undo();
    EXPECT_EQ(text(signatureEntry(signature), 1), "4/4");
}

// A tempo at the start shows its position but opens no editor on it; its tempo still edits.
// The first signature's bar is fixed too.
TEST_F(BrowserCellsTest, TheEventsAtTheStartKeepTheirPlace)
{
    EXPECT_EQ(clickEditor(tempoEntry(), 0), nullptr);
    EXPECT_NE(clickEditor(tempoEntry(), 1), nullptr);
    EXPECT_EQ(clickEditor(signatureEntry(signature), 0), nullptr);
    EXPECT_NE(clickEditor(signatureEntry(signature), 1), nullptr);
}

// The Mute cell toggles at the click, outside the undo history; with option 2 it does nothing.
TEST_F(BrowserCellsTest, TheMuteCellTogglesAtOnceWithoutAnUndoStep)
{
    const int32_t depth = undoDepth();
    EXPECT_FALSE(informer->onCellClick(partEntry(), URect(0, 0, 60, 16), 5, viewer, 2));
    EXPECT_FALSE(keysPart->isMuted());
    EXPECT_TRUE(informer->onCellClick(partEntry(), URect(0, 0, 60, 16), 5, viewer, 0));
    EXPECT_TRUE(keysPart->isMuted());
    EXPECT_TRUE(informer->isOwnChange());
    EXPECT_EQ(undoDepth(), depth);
    EXPECT_TRUE(informer->onCellClick(partEntry(), URect(0, 0, 60, 16), 5, viewer, 0));
    EXPECT_FALSE(keysPart->isMuted());
}

// A lock flag keeps its cells from editing; a locked part keeps all of its events; while the
// transport is punched in nothing is edited.
TEST_F(BrowserCellsTest, LocksAndRecordingKeepCellsFromEditing)
{
    note->setFlag(MEvent::kOtherLocked, true);
    EXPECT_EQ(clickEditor(eventEntry(note), 4), nullptr) << "pitch is another value";
    EXPECT_NE(clickEditor(eventEntry(note), 3), nullptr) << "the length has its own lock";
    note->setFlag(MEvent::kOtherLocked, false);
    note->setFlag(MEvent::kSizeLocked, true);
    EXPECT_EQ(clickEditor(eventEntry(note), 3), nullptr);
    note->setFlag(MEvent::kSizeLocked, false);

    keysPart->setFlag(MEvent::kPositionLocked, true);
    EXPECT_EQ(clickEditor(eventEntry(note), 4), nullptr) << "inside a locked part";
    keysPart->setFlag(MEvent::kPositionLocked, false);
    EXPECT_NE(clickEditor(eventEntry(note), 4), nullptr);

    gTransport().punchIn(0.0);
    EXPECT_EQ(clickEditor(eventEntry(note), 4), nullptr) << "punched in";
    gTransport().punchOut(0.0);
}

// Moving an event by its start cell: one step "Move Events", in project time.
TEST_F(BrowserCellsTest, TheStartCellMovesTheEventInProjectTime)
{
    auto* time = dynamic_cast<TTimeValue*>(clickEditor(eventEntry(controller), 1));
    ASSERT_NE(time, nullptr);
    // The part starts at 1 s, the controller half a second into it.
    EXPECT_DOUBLE_EQ(TTime(gSecondsDomain, time->getTime()).getValue(), 1.5);
    time->setTime(TTime(gSecondsDomain, 3.0));
    informer->setCellValue(eventEntry(controller), 1, time, URect());
    EXPECT_EQ(lastUndo(), "Move Events");
    EXPECT_DOUBLE_EQ(controller->getStart(), 2.0);
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(controller->getStart(), 0.5);
}

// Rows sorted by a column: by the column's value, ties by start; rows without the column
// after the others; in the list editor equal starts keep the list's order.
TEST_F(BrowserCellsTest, RowsSortByTheColumnAndKeepTheListOrderAtEqualStarts)
{
    GTreeEntry* part = partEntry();
    auto sortBy = [&](int32_t column) { part->setSortKey(int16_t(column + 1)); };
    sortBy(1); // Start
    EXPECT_LT(informer->compareEntries(eventEntry(note), eventEntry(controller)), 0);
    EXPECT_GT(informer->compareEntries(eventEntry(sysex), eventEntry(bend)), 0);
    sortBy(4); // Data 1: the note 60 against the poly pressure 60, ties by start
    EXPECT_LT(informer->compareEntries(eventEntry(note), eventEntry(poly)), 0);
    EXPECT_GT(informer->compareEntries(eventEntry(note), eventEntry(controller)), 0) << "7 before 60";
    sortBy(2); // End: only notes have one
    EXPECT_LT(informer->compareEntries(eventEntry(note), eventEntry(controller)), 0);
    EXPECT_GT(informer->compareEntries(eventEntry(controller), eventEntry(note)), 0);

    makeInformer(true);
    auto* twin = addEvent(keysPart, new MMidiController(8, 1), 0.5);
    tree->refetchChildren(partEntry());
    partEntry()->setSortKey(int16_t(9 + 1)); // no cell there: the list's order
    EXPECT_LT(informer->compareEntries(eventEntry(controller), eventEntry(twin)), 0);
    EXPECT_GT(informer->compareEntries(eventEntry(twin), eventEntry(controller)), 0);
}

// A system-exclusive message is edited as hex bytes in a prompt, one step "Edit Sysex";
// cancelled or not hex, nothing changes; with option 2 the click is not taken.
TEST_F(BrowserCellsTest, TheSysexBytesAreEditedInAPromptAsOneStep)
{
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    const URect cell(0, 0, 100, 16);
    EXPECT_FALSE(informer->onCellClick(eventEntry(sysex), cell, 7, viewer, 2));
    EXPECT_TRUE(prompts.requests().empty());

    const struct {
        const char* what;
        std::function<void()> answer;
        std::string shown;
        std::string undo;
    } table[] = {
        {"cancelled", [&] { prompts.cancel(); }, "F0,43,10,4C,F7", ""},
        {"not hex", [&] { prompts.type("F0 4G F7"); }, "F0,43,10,4C,F7", ""},
        {"an odd digit", [&] { prompts.type("F0 7E 7 F7"); }, "F0,43,10,4C,F7", ""},
        {"new bytes", [&] { prompts.type("F0 7E 7F 09 01 F7"); }, "F0,7E,7F,09,01,F7", "Edit Sysex"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        row.answer();
        EXPECT_TRUE(informer->onCellClick(eventEntry(sysex), cell, 7, viewer, 0));
        EXPECT_EQ(text(eventEntry(sysex), 7), row.shown);
        EXPECT_EQ(lastUndo(), row.undo);
    }
    EXPECT_EQ(prompts.requests().back().defaultText, "F0 43 10 4C F7");
    root->getActionProcessor()->undo();
    EXPECT_EQ(text(eventEntry(sysex), 7), "F0,43,10,4C,F7");
    dialogs::setTextPromptBackend(nullptr);
}

// With the system-exclusive editor installed the cell opens it on the event and its
// context, and what it confirms is one step "Edit Sysex"; nothing confirmed, no step.
PSysexChunk* gEdited = nullptr;
std::vector<std::pair<MMidiEvent*, MEditContext*>> gOpened;
PSysexChunk* fakeSysexEditor(MMidiEvent* event, MEditContext* context)
{
    gOpened.push_back({event, context});
    PSysexChunk* answer = gEdited;
    gEdited = nullptr;
    return answer;
}

TEST_F(BrowserCellsTest, TheSysexEditorOpensFromTheCommentCellAndItsBytesAreOneStep)
{
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    PArrInformer::setSysexEditor(&fakeSysexEditor);
    gOpened.clear();
    const URect cell(0, 0, 100, 16);
    EXPECT_TRUE(informer->onCellClick(eventEntry(sysex), cell, 7, viewer, 0));
    EXPECT_EQ(lastUndo(), "");
    gEdited = new PSysexChunk();
    const uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    gEdited->setData(bytes, int32_t(sizeof bytes));
    EXPECT_TRUE(informer->onCellClick(eventEntry(sysex), cell, 7, viewer, 0));
    EXPECT_EQ(text(eventEntry(sysex), 7), "F0,7E,7F,09,01,F7");
    EXPECT_EQ(lastUndo(), "Edit Sysex");
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_EQ(gOpened[0].first, sysex);
    ASSERT_NE(gOpened[0].second, nullptr);
    EXPECT_EQ(gOpened[0].second->getNode(), keysPart->getNode());
    EXPECT_TRUE(prompts.requests().empty());
    PArrInformer::setSysexEditor(nullptr);
    dialogs::setTextPromptBackend(nullptr);
}

// A meta event's bytes are offered as a chunk (F0, the bytes, F7) and what lies between the
// first and the last typed byte becomes its data; fewer than three bytes hold none.
TEST_F(BrowserCellsTest, AMetaEventsBytesAreWhatLiesInsideTheTypedChunk)
{
    dialogs::ScriptedTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
    const uint8_t data[] = {0x41, 0x42};
    auto* meta = addEvent(keysPart, new MSmfEvent(0x7F, data, 2, 0), 3.0);
    tree->refetchChildren(partEntry());
    const URect cell(0, 0, 100, 16);
    const struct {
        const char* typed;
        std::string shown;
    } table[] = {
        {"F0", "41,42"},
        {"F0 F7", "41,42"},
        {"F0 01 F7", "01"},
        {"F0 01 02 03 F7", "01,02,03"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.typed);
        prompts.type(row.typed);
        EXPECT_TRUE(informer->onCellClick(eventEntry(meta), cell, 7, viewer, 0));
        EXPECT_EQ(text(eventEntry(meta), 7), row.shown);
    }
    EXPECT_EQ(prompts.requests().front().defaultText, "F0 41 42 F7");
    EXPECT_EQ(lastUndo(), "Edit SMF");
    dialogs::setTextPromptBackend(nullptr);
}

// A score text shows its record's text as its comment and takes a new one as a replaced
// record, one step "Edit Text" that undo takes back; its row has a name and a start only.
TEST_F(BrowserCellsTest, AScoreTextIsItsCommentAndEditedAsOneStep)
{
    auto* score = new MScoreEvent();
    score->setKind(MScoreEvent::kText);
    auto* record = new ScTextAttrib();
    record->style.text = CmStr("cresc.");
    setScoreAttributes(score, record);
    record->release();
    addEvent(keysPart, score, 3.0);
    tree->refetchChildren(partEntry());
    GTreeEntry* row = eventEntry(score);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(informer->getCellKind(row, 0), I::CellName);
    EXPECT_EQ(informer->getCellKind(row, 4), I::CellNone);
    EXPECT_EQ(informer->getCellKind(row, 7), I::CellComment);
    CmStr title;
    ASSERT_TRUE(informer->getTitle(linkOf(row), title));
    EXPECT_STREQ(title.text(), "Text");
    EXPECT_EQ(text(row, 7), "cresc.");

    UValue* editor = clickEditor(row, 7);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isA("UStringValue"));
    EXPECT_STREQ(static_cast<UStringValue*>(editor)->getText().text(), "cresc.");
    UStringValue typed("dim.");
    informer->setCellValue(row, 7, &typed, URect());
    EXPECT_EQ(text(row, 7), "dim.");
    EXPECT_EQ(lastUndo(), "Edit Text");
    // The record shown before is not changed: the edit replaced it.
    auto* shown = static_cast<ScTextAttrib*>(getScoreAttributes(score, ScTextAttrib::kKind));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(scoreAttributesOf(score, false)->getCount(), 1);
    root->getActionProcessor()->undo();
    EXPECT_EQ(text(row, 7), "cresc.");
    // The same text again makes no step.
    UStringValue same("cresc.");
    const int32_t depth = undoDepth();
    informer->setCellValue(row, 7, &same, URect());
    EXPECT_EQ(undoDepth(), depth);
}

// Markers in the project's marker track: IDs 1 and 2 read "Left" and "Right", another its
// number; a position marker has no End or Length, a negative ID no ID cell; a removable
// marker's ID is edited in 1 to 10000 as "Set ID".
TEST_F(BrowserCellsTest, MarkersShowTheirIdsAndEditThemInRange)
{
    MEvent* markerTrack = root->getMarkerEvent();
    ASSERT_NE(markerTrack, nullptr);
    auto* left = new MMarkerEvent;
    left->setID(1);
    left->setStart(1.0);
    auto* plain = new MMarkerEvent;
    plain->setID(7);
    plain->setStart(2.0);
    auto* unnumbered = new MMarkerEvent;
    unnumbered->setID(-1);
    unnumbered->setStart(3.0);
    auto* range = new MRangeMarkerEvent;
    range->setID(8);
    range->setStart(4.0);
    range->setLength(2.0);
    for (MEvent* marker : {static_cast<MEvent*>(left), static_cast<MEvent*>(plain),
                           static_cast<MEvent*>(unnumbered), static_cast<MEvent*>(range)})
        markerTrack->getNode()->addEvent(marker);
    GTreeEntry* trackEntry =
        tree->insertEntry(tree->getRoot(), new PArrBrowseLink(linkOf(tree->getRoot()), markerTrack, 0), nullptr);
    ASSERT_NE(trackEntry, nullptr);
    const struct {
        const char* what;
        MEvent* marker;
        std::vector<int32_t> kinds;
        std::string id;
    } table[] = {
        {"ID 1", left, {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellMarkerId, I::CellNone}, "Left"},
        {"ID 7", plain, {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellMarkerId, I::CellNone}, "7"},
        {"no ID", unnumbered, {I::CellName, I::CellStart, I::CellNone, I::CellNone, I::CellNone, I::CellNone}, ""},
        {"range", range, {I::CellName, I::CellStart, I::CellEnd, I::CellLength, I::CellMarkerId, I::CellNone}, "8"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        GTreeEntry* entry = entryFor(trackEntry, row.marker);
        ASSERT_NE(entry, nullptr);
        for (int32_t column = 0; column < int32_t(row.kinds.size()); ++column)
            EXPECT_EQ(informer->getCellKind(entry, column), row.kinds[size_t(column)]) << "column " << column;
        EXPECT_EQ(text(entry, 4), row.id);
    }
    UValue* id = clickEditor(entryFor(trackEntry, left), 4);
    ASSERT_NE(id, nullptr);
    for (const auto& [typed, kept] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}, std::pair{9999, 9999},
                                      std::pair{10000, 10000}, std::pair{10001, 10000}}) {
        id->setValue(typed);
        EXPECT_EQ(id->getValue(), kept) << "typed " << typed;
    }
    id->setValue(3);
    informer->setCellValue(entryFor(trackEntry, left), 4, id, URect());
    EXPECT_EQ(lastUndo(), "Set ID");
    EXPECT_EQ(text(entryFor(trackEntry, left), 4), "3");
    left->setFlag(MEvent::kNotRemovable, true);
    EXPECT_EQ(clickEditor(entryFor(trackEntry, left), 4), nullptr) << "a marker that cannot be removed";
}

// A signature moved onto the bar of another replaces it, in one undo step.
TEST_F(BrowserCellsTest, ASignatureMovedOntoAnothersBarReplacesIt)
{
    auto* third = new MTimeSignatureEvent(1920 * 2, 3, 4);  // bar 3
    auto* fifth = new MTimeSignatureEvent(1920 * 2 + 1440 * 2, 6, 8); // bar 5
    MAccessor* writer = root->getSignatureTrack()->getNode()->createAccessor(MDataNode::kWrite);
    ASSERT_TRUE(writer->insert(third));
    ASSERT_TRUE(writer->insert(fifth));
    writer->release();
    EXPECT_EQ(text(signatureEntry(third), 0), "3");
    EXPECT_EQ(text(signatureEntry(fifth), 0), "5");
    UValue* bar = clickEditor(signatureEntry(fifth), 0);
    ASSERT_NE(bar, nullptr);
    bar->setValue(3);
    informer->setCellValue(signatureEntry(fifth), 0, bar, URect());
    EXPECT_EQ(lastUndo(), "Move Signature");
    std::vector<std::string> signatures;
    MAccessor* reader = root->getSignatureTrack()->getNode()->createAccessor(MDataNode::kRead);
    while (MEvent* event = reader->next()) {
        auto* signature = static_cast<MTimeSignatureEvent*>(event);
        signatures.push_back(std::to_string(signature->getPosition()) + " " + std::to_string(signature->getNumerator()) +
                             "/" + std::to_string(signature->getDenominator()));
    }
    reader->release();
    EXPECT_EQ(signatures, (std::vector<std::string>{"0 4/4", "3840 6/8"}));
    root->getActionProcessor()->undo();
    EXPECT_EQ(root->getSignatureTrack()->getNode()->getEventCount(), 3);
}

// An audio event on an audio track: its row's kinds, its name (the description, else the
// file's), the volume in dB with its editor's range, the description cleared by typing the
// file's name, the file renamed, and a fade as long as the event ignored.
TEST_F(BrowserCellsTest, AnAudioEventsCellsShowAndEditItsValues)
{
    PAudioClip* clip = test::makeClip("take", 44100.0, 441000);
    root->getPool()->addMedia(clip);
    auto* vox = new MAudioTrackEvent(root, PortReference(), "Vox");
    root->getNode()->addEvent(vox);
    MAudioEvent* take = test::makeEvent(clip, 1.0, 0.0, 44100.0);
    vox->getNode()->addEvent(take);
    tree->refetchChildren(tree->getRoot());
    GTreeEntry* entry = entryFor(entryFor(tree->getRoot(), vox), take);
    ASSERT_NE(entry, nullptr);
    const int32_t kinds[] = {I::CellAudioEventName, I::CellFileName, I::CellStart,   I::CellEnd,
                             I::CellSnapPosition,   I::CellLength,   I::CellOffset,  I::CellVolume,
                             I::CellFadeIn,         I::CellFadeOut,  I::CellMute,    I::CellAudioImage,
                             I::CellNone};
    for (int32_t column = 0; column < int32_t(std::size(kinds)); ++column)
        EXPECT_EQ(informer->getCellKind(entry, column), kinds[column]) << "column " << column;
    EXPECT_EQ(text(entry, 0), "take");
    EXPECT_EQ(text(entry, 1), "take");
    EXPECT_EQ(text(entry, 7), "0.00 dB");

    auto* db = dynamic_cast<PDbValue*>(clickEditor(entry, 7));
    ASSERT_NE(db, nullptr);
    for (const auto& [typed, kept] : {std::pair{-60.01f, -60.0f}, std::pair{-60.0f, -60.0f}, std::pair{6.0f, 6.0f},
                                      std::pair{6.01f, 6.0f}}) {
        db->setFloatValue(typed);
        EXPECT_FLOAT_EQ(db->getFloatValue(), kept);
    }
    db->setFloatValue(-6.0f);
    informer->setCellValue(entry, 7, db, URect());
    EXPECT_EQ(lastUndo(), "Set Volume");
    EXPECT_EQ(text(entry, 7), "-6.00 dB");
    EXPECT_NEAR(take->getVolume(), 0.501187, 1e-5);

    UStringValue description("Lead vocal");
    informer->setCellValue(entry, 0, &description, URect());
    EXPECT_EQ(lastUndo(), "Set Event Description");
    EXPECT_EQ(text(entry, 0), "Lead vocal");
    UStringValue fileName("take");
    informer->setCellValue(entry, 0, &fileName, URect());
    EXPECT_EQ(take->getDescription(), nullptr) << "the file's name clears the description";

    UStringValue renamed("take 2");
    informer->setCellValue(entry, 1, &renamed, URect());
    EXPECT_EQ(lastUndo(), "Rename File");
    EXPECT_EQ(text(entry, 1), "take 2");

    // The offset stays inside the clip: 0 up to its length less the event's (in frames).
    const struct {
        double typed;
        double kept;
    } offsets[] = {{-1.0, 0.0}, {1000.0, 1000.0}, {396899.0, 396899.0}, {396900.0, 396900.0}, {396901.0, 396900.0}};
    for (const auto& row : offsets) {
        MRelativeTimeValue offset(take, parentContextOf(entry), 2, false);
        offset.setTimeValue(row.typed);
        informer->setCellValue(entry, 6, &offset, URect());
        EXPECT_DOUBLE_EQ(take->getOffset(), row.kept) << "typed " << row.typed;
    }
    EXPECT_EQ(lastUndo(), "Set Offset");
    const int32_t depth = undoDepth();
    MRelativeTimeValue whole(take, parentContextOf(entry), 0, false);
    whole.setTimeValue(take->getLength());
    informer->setCellValue(entry, 8, &whole, URect());
    EXPECT_EQ(undoDepth(), depth) << "a fade as long as the event";
    clip->release();
}

// The End and Length cells size the event within its limits: an end before the start gives
// the shortest length, a length past the latest end is cut to it; each one "Size Events".
TEST_F(BrowserCellsTest, SizesAreKeptInsideTheEventsLimits)
{
    note->setLength(0.5);
    auto* end = dynamic_cast<TTimeValue*>(clickEditor(eventEntry(note), 2));
    ASSERT_NE(end, nullptr);
    // The part starts at 1 s and the note with it.
    EXPECT_DOUBLE_EQ(TTime(gSecondsDomain, end->getTime()).getValue(), 1.5);
    end->setTime(TTime(gSecondsDomain, 0.5));
    informer->setCellValue(eventEntry(note), 2, end, URect());
    EXPECT_EQ(lastUndo(), "Size Events");
    EXPECT_NEAR(note->getLength(), MEvent::kShortestLength, 1e-12);
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(note->getLength(), 0.5);

    auto* length = dynamic_cast<MRelativeTimeValue*>(clickEditor(eventEntry(note), 3));
    ASSERT_NE(length, nullptr);
    length->setTimeValue(MEvent::kLatestEnd + 10.0);
    informer->setCellValue(eventEntry(note), 3, length, URect());
    EXPECT_DOUBLE_EQ(note->getLength(), MEvent::kLatestEnd - 1.0) << "the latest end less the start";
}

// In the list editor, a controller's new number that the event filter would hide joins the
// filter's prototypes, so that the edited row stays listed.
TEST_F(BrowserCellsTest, ANewControllerNumberJoinsTheListEditorsFilter)
{
    makeInformer(true);
    viewer->release();
    // The list editor's panes: the selected controller becomes the filter's prototype.
    viewer = new GTreeViewer(URect(0, 0, 200, 300), informer, 0);
    auto* table = new GFolderViewer(URect(0, 0, 400, 300), viewer);
    informer->addView(viewer);
    informer->addView(table);
    viewer->setCurrentEntry(partEntry(), true);
    table->selectEntry(eventEntry(controller), false, false);
    UStringListValue* mode = informer->getFilterModeValue();
    ASSERT_NE(mode, nullptr);
    mode->changeValue(PArrInformer::kModeControllerTypes);
    ASSERT_NE(informer->getEventFilter(), nullptr);
    const size_t before = informer->getPrototypes().size();
    ASSERT_EQ(before, 1u);
    UValue* number = clickEditor(eventEntry(controller), 4);
    ASSERT_NE(number, nullptr);
    number->setValue(10);
    informer->setCellValue(eventEntry(controller), 4, number, URect());
    EXPECT_EQ(controller->getData1(), 10);
    EXPECT_EQ(informer->getPrototypes().size(), before + 1);
    EXPECT_TRUE(informer->getEventFilter()->accept(controller));
    informer->removeView(table);
    table->release();
}

// An automation point shows its parameter's own text when the lane's device has a value for
// the parameter (else the normalized value), and is edited as one "Set Automation Data".
TEST_F(BrowserCellsTest, AnAutomationPointShowsAndEditsItsValue)
{
    ASSERT_NE(bassVolume, nullptr);
    GTreeEntry* bassEntry = entryFor(tree->getRoot(), bass);
    tree->fetchChildren(bassEntry);
    GTreeEntry* automation = bassEntry->getLastChild();
    ASSERT_TRUE(linkOf(automation)->is(PArrBrowseLink::kAutomationGroup));
    GTreeEntry* lane = entryFor(automation, bassVolume);
    ASSERT_NE(lane, nullptr);
    tree->fetchChildren(lane);
    GTreeEntry* point = lane->getFirstChild();
    ASSERT_NE(point, nullptr);
    auto* event = dynamic_cast<MParamEvent*>(linkOf(point)->getObject());
    ASSERT_NE(event, nullptr);
    PDeviceNode* device = bassVolume->getDevice();
    UValue* parameter = device ? device->queryParameterKind5(bassVolume->getTag()) : nullptr;
    CmStr expected("0.250");
    if (parameter)
        parameter->getStringForNormalized(0.25f, expected);
    EXPECT_EQ(text(point, 1), expected.text());

    UValue* value = clickEditor(point, 1);
    ASSERT_NE(value, nullptr);
    EXPECT_FLOAT_EQ(value->getNormalized(), 0.25f);
    const int32_t depth = undoDepth();
    informer->setCellValue(point, 1, value, URect());
    EXPECT_EQ(undoDepth(), depth) << "unchanged";
    value->setNormalized(0.5f);
    informer->setCellValue(point, 1, value, URect());
    EXPECT_EQ(lastUndo(), "Set Automation Data");
    EXPECT_NEAR(event->getValue(), value->getNormalized(), 1e-6);
    root->getActionProcessor()->undo();
    EXPECT_FLOAT_EQ(event->getValue(), 0.25f);
}

// A meta event's number is read from the bytes it holds, 1, 2 or 4 of them; a size that is
// none of those shows nothing rather than reading past the data.
TEST_F(BrowserCellsTest, AMetaNumberIsReadOnlyFromTheBytesItHolds)
{
    const uint8_t bytes[] = {0x01, 0x05, 0x00, 0x10, 0x7F};
    const struct {
        int32_t size;
        std::string shown;
    } table[] = {
        {0, ""}, {1, "1"}, {2, "261"}, {3, ""}, {4, "17104912"}, {5, "17104912"},
    };
    for (const auto& row : table) {
        auto* meta = addEvent(keysPart, new MSmfEvent(0x00, row.size ? bytes : nullptr, row.size, 0), 3.0);
        tree->refetchChildren(partEntry());
        EXPECT_EQ(text(eventEntry(meta), 7), row.shown) << row.size << " bytes";
    }
}

// A clip's waveform cell: the cell filled and framed, and the parts of the clip outside the
// range shaded at the clip's scale (one pixel for 100 frames here); without an image of the
// clip no waveform is drawn.
TEST_F(BrowserCellsTest, AClipImageCellShadesWhatLiesOutsideTheRange)
{
    PAudioClip* clip = test::makeClip("take", 44100.0, 10000);
    const URect cell(0, 0, 102, 18); // a waveform area of 100 pixels inside the frame
    const struct {
        const char* what;
        int64_t start;
        int64_t length;
        std::vector<std::string> shaded;
    } table[] = {
        {"the whole clip", 0, 10000, {}},
        {"from the start", 0, 5000, {testing::describe(URect(51, 1, 101, 17))}},
        {"to the end", 5000, 5000, {testing::describe(URect(1, 1, 51, 17))}},
        {"the middle", 2500, 5000, {testing::describe(URect(1, 1, 26, 17)), testing::describe(URect(76, 1, 101, 17))}},
        {"one frame short of the end", 0, 9999, {testing::describe(URect(100, 1, 101, 17))}},
        {"from the second frame", 1, 9999, {}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        testing::RecordingDevice device;
        ASSERT_TRUE(informer->drawClipImage(clip, row.start, row.length, &device, cell));
        std::vector<std::string> fills;
        for (const std::string& call : device.calls)
            if (call.rfind("fillRect ", 0) == 0)
                fills.push_back(call.substr(9));
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills[0], testing::describe(cell));
        EXPECT_EQ(std::vector<std::string>(fills.begin() + 1, fills.end()), row.shaded);
        EXPECT_NE(std::find(device.calls.begin(), device.calls.end(), "frameRect " + testing::describe(cell)),
                  device.calls.end());
    }
    testing::RecordingDevice none;
    EXPECT_FALSE(informer->drawClipImage(nullptr, 0, 1, &none, cell));
    clip->release();
}

// A tempo's position is edited in musical time; a position another tempo holds is refused,
// a free one moves the tempo as "Move Events".
TEST_F(BrowserCellsTest, ATempoMovesOnlyToAFreePosition)
{
    auto* second = new MTempoEvent(1920.0, 90.0f, MTempoEvent::kJump);
    auto* third = new MTempoEvent(3840.0, 100.0f, MTempoEvent::kJump);
    MAccessor* writer = root->getTempoTrack()->getNode()->createAccessor(MDataNode::kWrite);
    ASSERT_TRUE(writer->insert(second));
    ASSERT_TRUE(writer->insert(third));
    writer->release();
    GTreeEntry* tempoTrack = entryFor(tree->getRoot(), root->getTempoTrack());
    GTreeEntry* entry = entryFor(tempoTrack, second);
    ASSERT_NE(entry, nullptr);
    auto* time = dynamic_cast<TTimeValue*>(clickEditor(entry, 0));
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->getDomain().isMusical());
    const double thirdSeconds = root->getTempoTrack()->ticksToSeconds(3840.0);
    const int32_t depth = undoDepth();
    time->setTime(TTime(gSecondsDomain, thirdSeconds));
    informer->setCellValue(entry, 0, time, URect());
    EXPECT_EQ(undoDepth(), depth) << "the third tempo's place";
    EXPECT_DOUBLE_EQ(second->getStart(), 1920.0);
    const double free = root->getTempoTrack()->ticksToSeconds(2880.0);
    time->setTime(TTime(gSecondsDomain, free));
    informer->setCellValue(entry, 0, time, URect());
    EXPECT_EQ(lastUndo(), "Move Events");
    EXPECT_NEAR(second->getStart(), 2880.0, 1e-6);
}

}} // namespace
} // namespace lumetra
