#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/misc/FComponentManager.h"
#include "framework/GAction.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MSmfEvent.h"
#include "model/MContext.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MInsertCommand.h"
#include "project/browser/LeEventFilter.h"
#include "project/browser/tests/BrowserTestSupport.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UColumnList.h"

#include <cmath>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Link = PArrBrowseLink;

class BrowserEditTest : public test::BrowserProject {
protected:
    void SetUp() override
    {
        BrowserProject::SetUp();
        lead = addMidiTrack("Lead");
        drums = new MAudioTrackEvent(root, PortReference(), "Drums");
        root->getNode()->addEvent(drums);
        // Attached, as after the first activation: changes reach the root's updater.
        root->setFlag(MRoot::kUnattached, false);
        settle();
        makeInformer();
        insert = new UStringListValue;
        informer->setInsertValue(insert);
        columns = new UColumnList;
        rootEntry = tree->getRoot();
        keysEntry = entryFor(rootEntry, keys);
        partEntry = entryFor(keysEntry, keysPart);
    }
    void TearDown() override
    {
        detachViewers();
        dropInformer();
        insert->release();
        columns->release();
        BrowserProject::TearDown();
    }

    GActionProcessor* processor() const { return root->getActionProcessor(); }
    int32_t undoCount() const { return processor()->countUndoActions(); }
    std::string lastDescription() const
    {
        GAction* action = processor()->getUndoAction();
        return action && action->getDescription().text() ? action->getDescription().text() : "";
    }
    // Lists the entry's contents as the folder viewer does, so that its kinds are current.
    void list(GTreeEntry* entry) { informer->getColumns(linkOf(entry), columns, true); }
    void choose(int32_t item) { insert->setValue(item); }
    void deliverChanges() { FDependencies::getTable().flushDeferred(nullptr); }
    // What building the project left marked as changed is forgotten, as after a delivery.
    void settle()
    {
        std::vector<MDataNode*> nodes{root->getNode(), root->getTempoTrack()->getNode(),
                                      root->getSignatureTrack()->getNode()};
        for (size_t i = 0; i < nodes.size(); ++i) {
            MDataNode* node = nodes[i];
            node->didChange();
            for (int32_t e = 0; e < node->getEventCount(); ++e) {
                MEvent* event = node->getEvent(e);
                if (event && event->getNode())
                    nodes.push_back(event->getNode());
                if (auto* track = dynamic_cast<MTrackEvent*>(event); track && track->getAutomation())
                    nodes.push_back(track->getAutomation());
            }
        }
    }
    static int32_t count(MDataNode* node) { return node ? node->getEventCount() : 0; }
    // The browser's two panes on the informer: the tree viewer first, then the folder
    // viewer that lists the tree viewer's open entry.
    void attachViewers()
    {
        treeViewer = new GTreeViewer(URect(0, 0, 200, 300), informer, 0);
        folderViewer = new GFolderViewer(URect(0, 0, 400, 300), treeViewer);
        informer->addView(treeViewer);
        informer->addView(folderViewer);
    }
    void detachViewers()
    {
        if (!treeViewer)
            return;
        informer->removeView(folderViewer);
        informer->removeView(treeViewer);
        folderViewer->release();
        treeViewer->release();
        folderViewer = nullptr;
        treeViewer = nullptr;
    }

    MMidiTrackEvent* lead = nullptr;
    MAudioTrackEvent* drums = nullptr;
    UStringListValue* insert = nullptr;
    UColumnList* columns = nullptr;
    GTreeViewer* treeViewer = nullptr;
    GFolderViewer* folderViewer = nullptr;
    GTreeEntry* rootEntry = nullptr;
    GTreeEntry* keysEntry = nullptr;
    GTreeEntry* partEntry = nullptr;
};

// What may be renamed: never while punched in, the object being recorded, the root, the
// kinds named through other cells or not at all, a marker that cannot be removed, or
// anything on a locked track.
TEST_F(BrowserEditTest, RenamingIsRefusedWhereItMustBe)
{
    Children top;
    childrenOf(linkOf(rootEntry), top);
    Children groups;
    childrenOf(top.at(1), groups);
    Children lanes;
    childrenOf(groups.at(1), lanes);
    auto part = held(new Link(top.at(0), keysPart, 0));
    auto noteLink = held(new Link(part.get(), note, 0));
    MEvent* markerTrack = root->getMarkerEvent();
    auto markerTrackLink = held(new Link(linkOf(rootEntry), markerTrack, 0));
    auto* plain = new MMarkerEvent;
    markerTrack->getNode()->addEvent(plain);
    MEvent* locator = MMarkerTrackEvent::findMarker(markerTrack->getNode(), 1, false);
    ASSERT_NE(locator, nullptr);
    auto plainLink = held(new Link(markerTrackLink.get(), plain, 0));
    auto locatorLink = held(new Link(markerTrackLink.get(), locator, 0));
    Children tempos;
    childrenOf(top.of(root->getTempoTrack()), tempos);
    const struct {
        const char* what;
        CmObject* link;
        bool renamable;
    } cases[] = {
        {"MIDI track", top.at(0), true},
        {"track with automation", top.at(1), true},
        {"MIDI part", part.get(), true},
        {"position marker", plainLink.get(), true},
        {"root", linkOf(rootEntry), false},
        {"track data", groups.at(0), false},
        {"automation group", groups.at(1), false},
        {"device track", top.at(2), false},
        {"automation track", lanes.at(0), false},
        {"MIDI note", noteLink.get(), false},
        {"marker track", markerTrackLink.get(), false},
        {"locator marker", locatorLink.get(), false},
        {"tempo track", top.of(root->getTempoTrack()), false},
        {"signature track", top.of(root->getSignatureTrack()), false},
        {"tempo event", tempos.at(0), false},
        {"no link", nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(informer->canRename(c.link), c.renamable) << c.what;
    }

    keysPart->setRecording(true);
    EXPECT_FALSE(informer->canRename(part.get()));
    keysPart->setRecording(false);
    gTransport().punchIn(0.0);
    EXPECT_FALSE(informer->canRename(top.at(0)));
    EXPECT_FALSE(informer->canRename(part.get()));
    gTransport().punchOut(0.0);
    keys->setTrackFlags(keys->getTrackFlags() | MTrackEvent::kTrackLocked);
    EXPECT_FALSE(informer->canRename(top.at(0)));
    EXPECT_FALSE(informer->canRename(part.get()));
    keys->setTrackFlags(keys->getTrackFlags() & ~MTrackEvent::kTrackLocked);
    EXPECT_TRUE(informer->canRename(part.get()));

    // A rename goes through the project and marks the change as the browser's own.
    EXPECT_FALSE(informer->rename(nullptr, "X"));
    ASSERT_TRUE(informer->rename(partEntry, "Verse"));
    EXPECT_STREQ(keysPart->getName(), "Verse");
    EXPECT_TRUE(informer->isOwnChange());
    ASSERT_TRUE(informer->setTitle(linkOf(keysEntry), "Piano"));
    EXPECT_STREQ(keys->getName(), "Piano");
}

// Drops: what each kind of track and part takes from the browser itself.
TEST_F(BrowserEditTest, DropsAreAcceptedOnlyByTheRightContainers)
{
    Children top;
    childrenOf(linkOf(rootEntry), top);
    auto drumsLink = held(new Link(linkOf(rootEntry), drums, 0));
    auto leadLink = held(new Link(linkOf(rootEntry), lead, 0));
    auto audioPart = new MAudioPartEvent("Loop", TTimeDomain());
    drums->getNode()->addEvent(audioPart);
    auto audioPartLink = held(new Link(drumsLink.get(), audioPart, 0));
    auto midiPartLink = held(new Link(top.at(0), keysPart, 0));
    auto noteLink = held(new Link(midiPartLink.get(), note, 0));
    const struct {
        const char* what;
        CmObject* source;
        CmObject* target;
        bool accepted;
    } cases[] = {
        {"MIDI part on a MIDI track", midiPartLink.get(), leadLink.get(), true},
        {"MIDI part on an audio track", midiPartLink.get(), drumsLink.get(), false},
        {"audio part on an audio track", audioPartLink.get(), drumsLink.get(), true},
        {"audio part on a MIDI track", audioPartLink.get(), leadLink.get(), false},
        {"nothing on a MIDI track", nullptr, leadLink.get(), true},
        {"nothing on an audio part", nullptr, audioPartLink.get(), true},
        {"nothing on a MIDI part", nullptr, midiPartLink.get(), false},
        {"note on a MIDI part", noteLink.get(), midiPartLink.get(), false},
        {"MIDI part on the tempo track", midiPartLink.get(), top.of(root->getTempoTrack()), false},
        {"MIDI part on a device track", midiPartLink.get(), top.at(2), false},
        {"MIDI part on a note", midiPartLink.get(), noteLink.get(), false},
        {"MIDI part on nothing", midiPartLink.get(), nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(informer->canDrop(c.source, c.target), c.accepted) << c.what;
    }
    // A track being recorded takes nothing from the browser.
    lead->setRecording(true);
    EXPECT_FALSE(informer->canDrop(midiPartLink.get(), leadLink.get()));
    lead->setRecording(false);
}

// A MIDI part dragged onto another plain MIDI track moves there with its start, as one
// "Move Events" step that undo and redo take back and apply again.
TEST_F(BrowserEditTest, MovingAPartBetweenTracksOfOneKindIsOneStep)
{
    GTreeEntry* leadEntry = entryFor(rootEntry, lead);
    GTreeEntry* bassEntry = entryFor(rootEntry, bass);
    ASSERT_NE(leadEntry, nullptr);
    const double start = keysPart->getStart();
    CmLinkedList moved;
    moved.add(linkOf(partEntry));
    // Containers of other kinds refuse.
    EXPECT_FALSE(informer->moveEntries(moved, linkOf(keysEntry), linkOf(bassEntry)));
    EXPECT_FALSE(informer->moveEntries(moved, linkOf(keysEntry), linkOf(entryFor(rootEntry, folder))));
    EXPECT_FALSE(informer->moveEntries(moved, linkOf(keysEntry), nullptr));
    keys->setRecording(true);
    EXPECT_FALSE(informer->moveEntries(moved, linkOf(keysEntry), linkOf(leadEntry)));
    keys->setRecording(false);
    CmLinkedList none;
    EXPECT_FALSE(informer->moveEntries(none, linkOf(keysEntry), linkOf(leadEntry)));
    EXPECT_EQ(undoCount(), 0);

    ASSERT_TRUE(informer->moveEntries(moved, linkOf(keysEntry), linkOf(leadEntry)));
    EXPECT_TRUE(informer->isOwnChange());
    EXPECT_EQ(count(keys->getNode()), 0);
    ASSERT_EQ(count(lead->getNode()), 1);
    EXPECT_EQ(lead->getNode()->getEvent(0), keysPart);
    EXPECT_DOUBLE_EQ(keysPart->getStart(), start);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(lastDescription(), "Move Events");
    processor()->undo();
    EXPECT_EQ(count(lead->getNode()), 0);
    ASSERT_EQ(count(keys->getNode()), 1);
    EXPECT_EQ(keys->getNode()->getEvent(0), keysPart);
    processor()->redo();
    EXPECT_EQ(count(lead->getNode()), 1);
}

// What may be removed, as an entry and as a descendant of one.
TEST_F(BrowserEditTest, RemovalPermissionsFollowKindsAndLocks)
{
    Children top;
    childrenOf(linkOf(rootEntry), top);
    Children groups;
    childrenOf(top.at(1), groups);
    auto part = held(new Link(top.at(0), keysPart, 0));
    auto noteLink = held(new Link(part.get(), note, 0));
    Children tempos;
    childrenOf(top.of(root->getTempoTrack()), tempos);
    const struct {
        const char* what;
        CmObject* link;
        bool alone, asChild;
    } cases[] = {
        {"root", linkOf(rootEntry), false, false},
        {"tempo track", top.of(root->getTempoTrack()), false, false},
        {"signature track", top.of(root->getSignatureTrack()), false, false},
        {"first tempo event", tempos.at(0), false, true},
        {"track data", groups.at(0), false, true},
        {"automation group", groups.at(1), false, true},
        {"device track", top.at(2), false, true},
        {"MIDI track", top.at(0), true, true},
        {"MIDI part", part.get(), true, true},
        {"note", noteLink.get(), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(informer->canRemove(c.link, false), c.alone) << c.what;
        EXPECT_EQ(informer->canRemove(c.link, true), c.asChild) << c.what;
    }
    keys->setTrackFlags(keys->getTrackFlags() | MTrackEvent::kTrackLocked);
    EXPECT_FALSE(informer->canRemove(top.at(0), false));
    EXPECT_FALSE(informer->canRemove(part.get(), false));
    EXPECT_TRUE(informer->canRemove(part.get(), true));
    keys->setTrackFlags(keys->getTrackFlags() & ~MTrackEvent::kTrackLocked);
    keysPart->setFlag(MEvent::kOtherLocked, true);
    EXPECT_FALSE(informer->canRemove(part.get(), false));
    keysPart->setFlag(MEvent::kOtherLocked, false);
    keysPart->setRemovable(false);
    EXPECT_FALSE(informer->canRemove(part.get(), false));
}

// A tempo event and a MIDI part removed together are one undo step, described by the
// entry handled last.
TEST_F(BrowserEditTest, RemovingSeveralEntriesIsOneStepNamedByTheLast)
{
    MTempoTrackEvent* tempo = root->getTempoTrack();
    ASSERT_TRUE(tempo->setTempo(1920.0, 90.0f, MTempoEvent::kJump));
    processor()->clear();
    GTreeEntry* tempoEntry = entryFor(rootEntry, tempo);
    MEvent* second = tempo->getNode()->getEvent(1);
    ASSERT_NE(second, nullptr);
    GTreeEntry* secondEntry = entryFor(tempoEntry, second);
    ASSERT_NE(secondEntry, nullptr);
    const struct {
        bool tempoLast;
        const char* description;
    } orders[] = {{false, "Remove"}, {true, "Remove Tempo"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.description);
        CmLinkedList entries;
        if (order.tempoLast) {
            entries.add(partEntry);
            entries.add(secondEntry);
        } else {
            entries.add(secondEntry);
            entries.add(partEntry);
        }
        EXPECT_EQ(informer->removeEntries(entries), 1);
        EXPECT_EQ(count(keys->getNode()), 0);
        EXPECT_EQ(count(tempo->getNode()), 1);
        EXPECT_EQ(undoCount(), 1);
        EXPECT_EQ(lastDescription(), order.description);
        EXPECT_FALSE(informer->isOwnChange());
        processor()->undo();
        EXPECT_EQ(count(keys->getNode()), 1);
        EXPECT_EQ(count(tempo->getNode()), 2);
        processor()->clear();
    }
    // A track goes by its own command.
    CmLinkedList tracks;
    tracks.add(entryFor(rootEntry, lead));
    EXPECT_EQ(informer->removeEntries(tracks), 1);
    EXPECT_EQ(lastDescription(), "Remove Track");
    EXPECT_EQ(lead->getParentNode(), nullptr);
    processor()->undo();
    EXPECT_EQ(lead->getParentNode(), root->getNode());
    // Nothing removable: nothing performed.
    CmLinkedList fixed;
    fixed.add(rootEntry);
    fixed.add(tempoEntry);
    EXPECT_EQ(informer->removeEntries(fixed), -1);
}

// Removing an automation lane asks first and cannot be undone; "Cancel" removes nothing,
// not even the other entries chosen with it.
TEST_F(BrowserEditTest, RemovingAutomationAsksAndIsNotUndone)
{
    GTreeEntry* bassEntry = entryFor(rootEntry, bass);
    GTreeEntry* groupEntry = entryFor(bassEntry, bass);
    // The second child of the track is its automation group.
    ASSERT_NE(bassEntry->getFirstChild(), nullptr);
    GTreeEntry* automationEntry = bassEntry->getFirstChild()->getNextSibling();
    ASSERT_NE(automationEntry, nullptr);
    EXPECT_TRUE(linkOf(automationEntry)->is(Link::kAutomationGroup));
    (void)groupEntry;
    GTreeEntry* laneEntry = entryFor(automationEntry, bassVolume);
    ASSERT_NE(laneEntry, nullptr);

    alerts.press("Cancel");
    CmLinkedList entries;
    entries.add(partEntry);
    entries.add(laneEntry);
    EXPECT_EQ(informer->removeEntries(entries), -1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Are you sure? You can not undo this!");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Sure", "Cancel"}));
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::caution);
    EXPECT_EQ(count(keys->getNode()), 1);
    EXPECT_EQ(count(bass->getAutomation()), 1);
    EXPECT_EQ(undoCount(), 0);

    alerts.press("Sure");
    CmLinkedList lanes;
    lanes.add(laneEntry);
    EXPECT_EQ(informer->removeEntries(lanes), -1);
    EXPECT_EQ(count(bass->getAutomation()), 0);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_TRUE(alerts.unscripted().empty());
}

// What inserting into a MIDI part makes, item by item, each one undoable step.
TEST_F(BrowserEditTest, InsertedMidiEventsHaveTheirDefaults)
{
    list(partEntry);
    ASSERT_EQ(informer->getCurrentViewKind(), PArrInformer::kViewMidiPart);
    const TTime at(gSecondsDomain, 2.0);
    const double local = linkOf(partEntry)->getContext()->globalToLocal(2.0);
    const struct {
        int32_t item;
        const char* className;
        int32_t data1, data2;
    } cases[] = {
        {0, "MMidiNote", 60, 100},      {1, "MMidiController", 0, 0}, {2, "MMidiProgramChange", 0, -1},
        {3, "MMidiAfterTouch", 63, -1}, {4, "MMidiPitchBend", 0, 63}, {5, "MMidiSysex", -1, -1},
        {6, "MSmfEvent", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        choose(c.item);
        const int32_t before = count(keysPart->getNode());
        auto* made = dynamic_cast<MEvent*>(informer->insertNewAt(partEntry, at));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isTypeOf(c.className));
        EXPECT_NEAR(made->getStart(), local, 1e-9);
        EXPECT_EQ(count(keysPart->getNode()), before + 1);
        EXPECT_TRUE(informer->isOwnChange());
        EXPECT_EQ(lastDescription(), "Insert MIDI Event");
        if (auto* midi = dynamic_cast<MMidiEvent*>(made)) {
            if (c.data1 >= 0) {
                EXPECT_EQ(midi->getData1(), c.data1);
            }
            if (c.data2 >= 0) {
                EXPECT_EQ(midi->getData2(), c.data2);
            }
        }
        if (auto* newNote = dynamic_cast<MMidiNote*>(made)) {
            EXPECT_DOUBLE_EQ(newNote->getLength(), 480.0);
        }
        if (auto* newSysex = dynamic_cast<MMidiSysex*>(made)) {
            ASSERT_NE(newSysex->getChunk(), nullptr);
            ASSERT_EQ(newSysex->getChunk()->getLength(), 2);
            EXPECT_EQ(newSysex->getChunk()->getByte(0), 0xF0);
            EXPECT_EQ(newSysex->getChunk()->getByte(1), 0xF7);
        }
        processor()->undo();
        EXPECT_EQ(count(keysPart->getNode()), before);
        processor()->redo();
        EXPECT_EQ(count(keysPart->getNode()), before + 1);
        informer->setOwnChange(false);
    }
    // "Text": a score event of the text kind carrying a text record.
    choose(7);
    auto* text = dynamic_cast<MScoreEvent*>(informer->insertNewAt(partEntry, at));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getKind(), MScoreEvent::kText);
    EXPECT_STREQ(text->getName(), "Text");
    EXPECT_NEAR(text->getStart(), local, 1e-9);
    EXPECT_NE(dynamic_cast<ScTextAttrib*>(getScoreAttributes(text, ScTextAttrib::kKind)), nullptr);
    EXPECT_EQ(lastDescription(), "Insert MIDI Event");
    // Another container than the one listed takes nothing.
    choose(0);
    EXPECT_EQ(informer->insertNewAt(keysEntry, at), nullptr);
    EXPECT_EQ(informer->insertNewAt(nullptr, at), nullptr);
}

// A new controller takes its number from the first controller prototype, and new events
// their channel from the first prototype while the filter matches channels.
TEST_F(BrowserEditTest, NewEventsFollowThePrototypes)
{
    makeInformer(true);
    informer->setInsertValue(insert);
    rootEntry = tree->getRoot();
    keysEntry = entryFor(rootEntry, keys);
    partEntry = entryFor(keysEntry, keysPart);
    list(partEntry);
    UStringListValue* mode = informer->getFilterModeValue();
    ASSERT_EQ(mode->countStrings(), 4);
    EXPECT_STREQ(mode->getStringAt(2), "Controller and Event Types");
    // Without a filter there is nothing to extend.
    EXPECT_FALSE(informer->addFilterPrototype(controller));
    // No selection: the mode falls back to "Nothing".
    mode->changeValue(PArrInformer::kModeControllerTypes);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records().back().request.message, "No Event selected!");
    EXPECT_EQ(mode->getValue(), PArrInformer::kModeNothing);
    EXPECT_EQ(informer->getEventFilter(), nullptr);
}

TEST_F(BrowserEditTest, PrototypesGiveNumberAndChannel)
{
    makeInformer(true);
    informer->setInsertValue(insert);
    rootEntry = tree->getRoot();
    keysEntry = entryFor(rootEntry, keys);
    partEntry = entryFor(keysEntry, keysPart);
    // The list editor's panes: a tree viewer and the folder viewer that lists the part.
    attachViewers();
    list(partEntry);
    tree->fetchChildren(partEntry);
    controller->setChannel(5);
    treeViewer->setCurrentEntry(partEntry, true);
    ASSERT_EQ(folderViewer->getFolder(), partEntry);
    folderViewer->selectEntry(entryFor(partEntry, controller), false, false);
    UStringListValue* mode = informer->getFilterModeValue();
    mode->changeValue(PArrInformer::kModeChannels);
    ASSERT_NE(informer->getEventFilter(), nullptr);
    ASSERT_EQ(informer->getPrototypes().size(), 1u);
    EXPECT_EQ(informer->getPrototypes()[0], controller);
    EXPECT_TRUE(alerts.records().empty());

    choose(0);
    auto* made = dynamic_cast<MMidiNote*>(informer->insertNewAt(partEntry, TTime(gSecondsDomain, 2.0)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getChannel(), 5);
    // By controller type, a new controller takes the prototype's number.
    mode->changeValue(PArrInformer::kModeControllerTypes);
    ASSERT_NE(informer->getEventFilter(), nullptr);
    choose(1);
    auto* newController = dynamic_cast<MMidiController*>(informer->insertNewAt(partEntry, TTime(gSecondsDomain, 2.5)));
    ASSERT_NE(newController, nullptr);
    EXPECT_EQ(newController->getData1(), 7);
    // A filtered-out event inserted by the list editor joins the prototypes and is shown.
    tree->fetchChildren(partEntry);
    GTreeEntry* noteEntry = entryFor(partEntry, note);
    EXPECT_FALSE(informer->isVisible(noteEntry));
    EXPECT_TRUE(informer->showEntry(noteEntry));
    EXPECT_TRUE(informer->isVisible(noteEntry));
    EXPECT_EQ(informer->getPrototypes().size(), 2u);
    // Back to "Nothing": no filter.
    mode->changeValue(PArrInformer::kModeNothing);
    EXPECT_EQ(informer->getEventFilter(), nullptr);
}

// The tempo and signature tracks insert at the position only where nothing is yet.
TEST_F(BrowserEditTest, TempoAndSignatureInsertOnlyWhereNothingIs)
{
    GTreeEntry* tempoEntry = entryFor(rootEntry, root->getTempoTrack());
    GTreeEntry* signatureEntry = entryFor(rootEntry, root->getSignatureTrack());
    list(tempoEntry);
    const TTime at(gSecondsDomain, 3.0);
    auto* tempo = dynamic_cast<MTempoEvent*>(informer->insertNewAt(tempoEntry, at));
    ASSERT_NE(tempo, nullptr);
    EXPECT_NEAR(tempo->getTempo(), 120.0f, 1e-3);
    EXPECT_NEAR(tempo->getStart(), root->getTempoMap()->secondsToTicks(3.0), 1e-6);
    EXPECT_EQ(count(root->getTempoTrack()->getNode()), 2);
    EXPECT_EQ(undoCount(), 1);
    // Again at the same place: nothing.
    EXPECT_EQ(informer->insertNewAt(tempoEntry, at), nullptr);
    EXPECT_EQ(count(root->getTempoTrack()->getNode()), 2);
    processor()->undo();
    EXPECT_EQ(count(root->getTempoTrack()->getNode()), 1);

    list(signatureEntry);
    // 4.5 s lies in the fourth bar at 120 BPM in 4/4: the signature goes to its start.
    auto* signature =
        dynamic_cast<MTimeSignatureEvent*>(informer->insertNewAt(signatureEntry, TTime(gSecondsDomain, 4.5)));
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getDenominator(), 4);
    TBarPosition bar;
    root->getSignatureTrack()->getBarPosition(signature->getPosition(), bar);
    EXPECT_EQ(bar.bar, 2);
    EXPECT_EQ(bar.beat, 0);
    EXPECT_EQ(bar.tick, 0);
    EXPECT_EQ(informer->insertNewAt(signatureEntry, TTime(gSecondsDomain, 4.9)), nullptr);
}

// The marker track makes a marker at the position, or a cycle marker between the
// locators, each with the next free ID.
TEST_F(BrowserEditTest, MarkersGetTheNextFreeId)
{
    MEvent* markerTrack = root->getMarkerEvent();
    tree->setExpanded(rootEntry, true);
    // The project's marker track joins the track list as "Marker" only once.
    list(rootEntry);
    int32_t markerItem = -1;
    for (int32_t i = 0; i < insert->countStrings(); ++i)
        if (std::string(insert->getStringAt(i)) == "Marker")
            markerItem = i;
    ASSERT_GE(markerItem, 0);
    choose(markerItem);
    const TTime at(gSecondsDomain, 1.5);
    EXPECT_EQ(informer->insertNewAt(rootEntry, at), markerTrack);
    EXPECT_EQ(lastDescription(), "Add Track");
    EXPECT_EQ(markerTrack->getParentNode(), root->getNode());
    EXPECT_EQ(informer->insertNewAt(rootEntry, at), nullptr);
    EXPECT_EQ(undoCount(), 1);
    // The new track's entry comes with the project's change.
    deliverChanges();
    EXPECT_EQ(informer->getLastRebuildCount(), 1);

    GTreeEntry* trackEntry = entryFor(rootEntry, markerTrack);
    ASSERT_NE(trackEntry, nullptr);
    list(trackEntry);
    ASSERT_EQ(insert->countStrings(), 2);
    choose(0);
    auto* marker = dynamic_cast<MMarkerEvent*>(informer->insertNewAt(trackEntry, at));
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->isPointEvent());
    EXPECT_EQ(marker->getID(), 3);
    EXPECT_EQ(lastDescription(), "Insert Marker");
    auto* next = dynamic_cast<MMarkerEvent*>(informer->insertNewAt(trackEntry, TTime(gSecondsDomain, 2.5)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getID(), 4);
    gTransport().setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 6.0));
    choose(1);
    auto* cycle = dynamic_cast<MRangeMarkerEvent*>(informer->insertNewAt(trackEntry, at));
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->getID(), 1);
    MContext* frame = linkOf(trackEntry)->getContext();
    EXPECT_NEAR(frame->localToGlobal(cycle->getStart()), 2.0, 1e-6);
    EXPECT_NEAR(frame->localToGlobal(cycle->getStart() + cycle->getLength()), 6.0, 1e-6);
    processor()->undo();
    EXPECT_EQ(cycle->getParentNode(), nullptr);
}

// New parts span the locators, or last one second from the position when the locators
// do not make a range, or five seconds in the list editor.
TEST_F(BrowserEditTest, NewPartsSpanTheLocatorsOrAFixedLength)
{
    GTreeEntry* leadEntry = entryFor(rootEntry, lead);
    GTreeEntry* drumsEntry = entryFor(rootEntry, drums);
    const struct {
        const char* what;
        double left, right;
        double start, end;
    } cases[] = {
        {"locators", 2.0, 6.0, 2.0, 6.0},
        {"equal locators", 3.0, 3.0, 10.0, 11.0},
        {"reversed locators", 6.0, 2.0, 10.0, 11.0},
    };
    for (GTreeEntry* entry : {leadEntry, drumsEntry}) {
        list(entry);
        MContext* frame = linkOf(entry)->getContext();
        const bool audio = entry == drumsEntry;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (audio ? " audio" : " MIDI"));
            gTransport().setLocators(TTime(gSecondsDomain, c.left), TTime(gSecondsDomain, c.right));
            auto* part = dynamic_cast<MEvent*>(informer->insertNewAt(entry, TTime(gSecondsDomain, 10.0)));
            ASSERT_NE(part, nullptr);
            EXPECT_TRUE(part->isTypeOf(audio ? "MAudioPartEvent" : "MMidiPartEvent"));
            EXPECT_STREQ(part->getName(), audio ? "Drums" : "Lead");
            EXPECT_NEAR(frame->eventStartToGlobal(part), c.start, 1e-6);
            EXPECT_NEAR(frame->eventEndToGlobal(part), c.end, 1e-6);
            EXPECT_EQ(lastDescription(), audio ? "Insert Audio Part" : "Insert MIDI Part");
            processor()->undo();
            EXPECT_EQ(part->getParentNode(), nullptr);
        }
    }
}

TEST_F(BrowserEditTest, NewPartsInTheListEditorLastFiveSeconds)
{
    makeInformer(true);
    informer->setInsertValue(insert);
    rootEntry = tree->getRoot();
    GTreeEntry* leadEntry = entryFor(rootEntry, lead);
    list(leadEntry);
    gTransport().setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 6.0));
    auto* part = dynamic_cast<MEvent*>(informer->insertNewAt(leadEntry, TTime(gSecondsDomain, 10.0)));
    ASSERT_NE(part, nullptr);
    MContext* frame = linkOf(leadEntry)->getContext();
    EXPECT_NEAR(frame->eventStartToGlobal(part), 10.0, 1e-6);
    EXPECT_NEAR(frame->eventEndToGlobal(part), 15.0, 1e-6);
}

// After a browser edit the project's next change notification only clears the own-change
// mark; a change made elsewhere re-reads the expanded entries whose node changed, and a
// structural change rebuilds them.
TEST_F(BrowserEditTest, ChangesElsewhereRereadOrRebuildTheChangedEntries)
{
    tree->setExpanded(rootEntry, true);
    tree->setExpanded(keysEntry, true);
    tree->setExpanded(partEntry, true);
    tree->fetchChildren(partEntry);
    // An expanded entry whose content does not change is left alone.
    GTreeEntry* bassEntry = entryFor(rootEntry, bass);
    tree->setExpanded(bassEntry, true);
    GTreeEntry* firstRow = partEntry->getFirstChild();
    ASSERT_NE(firstRow, nullptr);

    // A one-event change: the part's rows stay as they are.
    auto* pitch = new MMidiPitchCommand(note, keysPart->getNode(), 61);
    pitch->perform("Modify Pitch", root);
    pitch->release();
    deliverChanges();
    // The part, and the track and root whose ranges take the change along; not the bass.
    EXPECT_EQ(informer->getLastRebuildCount(), 0);
    EXPECT_EQ(informer->getLastRereadCount(), 3);
    EXPECT_EQ(partEntry->getFirstChild(), firstRow);
    EXPECT_EQ(entryFor(rootEntry, keys), keysEntry);

    // A new event elsewhere: the part's rows are built again and list it.
    auto* extra = new MMidiNote(72, 90);
    extra->setStart(3.0);
    auto* add = new MInsertCommand(extra, keysPart->getNode());
    add->perform("Insert", root);
    add->release();
    deliverChanges();
    EXPECT_EQ(informer->getLastRebuildCount(), 1);
    EXPECT_EQ(partEntry->countChildren(false), count(keysPart->getNode()));
    bool listed = false;
    for (GTreeEntry* row = partEntry->getFirstChild(); row; row = row->getNextSibling())
        listed = listed || linkOf(row)->getObject() == extra;
    EXPECT_TRUE(listed);
    EXPECT_EQ(busy.shown(), 0);

    // The browser's own insertion: the next notification changes nothing.
    list(partEntry);
    choose(0);
    ASSERT_NE(informer->insertNewAt(partEntry, TTime(gSecondsDomain, 2.0)), nullptr);
    EXPECT_TRUE(informer->isOwnChange());
    const int32_t rows = partEntry->countChildren(false);
    EXPECT_EQ(rows, count(keysPart->getNode()));
    deliverChanges();
    EXPECT_FALSE(informer->isOwnChange());
    EXPECT_EQ(informer->getLastRebuildCount(), 0);
    EXPECT_EQ(informer->getLastRereadCount(), 0);
}

// A rebuild of a container of more than 200 events shows the busy cursor; 200 do not.
TEST_F(BrowserEditTest, LargeRebuildsShowTheBusyCursor)
{
    tree->setExpanded(rootEntry, true);
    tree->setExpanded(keysEntry, true);
    tree->setExpanded(partEntry, true);
    const int32_t present = count(keysPart->getNode());
    const struct {
        int32_t total;
        int32_t shown;
    } cases[] = {{199, 0}, {200, 0}, {201, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        auto* macro = new MMacroCommand;
        for (int32_t i = count(keysPart->getNode()); i < c.total; ++i) {
            auto* more = new MMidiNote(40 + i % 40, 90);
            more->setStart(0.01 * i);
            macro->addCommand(new MInsertCommand(more, keysPart->getNode()));
        }
        macro->perform("Insert", root);
        macro->release();
        const int32_t before = busy.shown();
        deliverChanges();
        EXPECT_EQ(count(keysPart->getNode()), c.total);
        EXPECT_EQ(busy.shown() - before, c.shown);
        EXPECT_EQ(busy.open(), 0);
    }
    EXPECT_GT(present, 0);
}

// Foreign objects dropped on a track come in at the song position, as one "Insert" step;
// a container without a frame, or being recorded, takes nothing.
TEST_F(BrowserEditTest, ForeignDropsComeInAtTheSongPosition)
{
    MEvent* markerTrack = root->getMarkerEvent();
    auto trackLink = held(new Link(linkOf(rootEntry), markerTrack, 0));
    ASSERT_NE(trackLink->getContext(), nullptr);
    GTreeEntry* trackEntry = tree->insertEntry(rootEntry, trackLink.get(), nullptr);
    trackLink->retain();
    gTransport().locate(TTime(gSecondsDomain, 4.0));
    gTransport().processCommands();
    const int32_t before = count(markerTrack->getNode());
    auto* dropped = new MMarkerEvent;
    CmLinkedList objects;
    objects.setOwnershipMode(CmContainer::kModeOwned);
    objects.add(dropped);
    EXPECT_TRUE(informer->canDrop(dropped, trackLink.get()));
    ASSERT_TRUE(informer->insertObjects(objects, trackEntry));
    EXPECT_TRUE(objects.isEmpty());
    ASSERT_EQ(count(markerTrack->getNode()), before + 1);
    EXPECT_NEAR(trackLink->getContext()->eventStartToGlobal(dropped), 4.0, 1e-6);
    EXPECT_EQ(lastDescription(), "Insert");
    processor()->undo();
    EXPECT_EQ(count(markerTrack->getNode()), before);
    processor()->redo();
    EXPECT_EQ(count(markerTrack->getNode()), before + 1);

    // Refused: a note on a marker track, any drop on a container being recorded, a link
    // without a frame.
    MMidiNote stray(60, 100);
    EXPECT_FALSE(informer->canDrop(&stray, trackLink.get()));
    markerTrack->setRecording(true);
    CmLinkedList more;
    more.add(&stray);
    EXPECT_FALSE(informer->insertObjects(more, trackEntry));
    markerTrack->setRecording(false);
    auto loose = held(new Link(nullptr, keysPart, 0));
    GTreeEntry* looseEntry = tree->insertEntry(rootEntry, loose.get(), nullptr);
    loose->retain();
    EXPECT_FALSE(informer->insertObjects(more, looseEntry));
    more.removeAll();
}

// The values the browser listens to: the filter and the type mask refresh the views and
// tell the listeners; the buttons expand, collapse and insert; the transport's display
// format reaches the browser's own.
TEST_F(BrowserEditTest, ValuesAndButtonsReachTheBrowser)
{
    struct Listener : CmObject {
        void update(CmObject* sender, int32_t hint) override { told.emplace_back(sender, hint); }
        std::vector<std::pair<CmObject*, int32_t>> told;
    } listener;
    informer->addListener(&listener);
    informer->addListener(&listener);
    auto* filter = new UStringListValue;
    informer->setFilterValue(filter);
    list(partEntry);
    filter->changeValue(2);
    deliverChanges();
    ASSERT_EQ(listener.told.size(), 1u);
    EXPECT_EQ(listener.told[0].first, informer);
    EXPECT_EQ(listener.told[0].second, 1);
    auto* mask = new UIntValue(0, 127);
    informer->setTypeMaskValue(mask);
    mask->changeValue(4);
    deliverChanges();
    EXPECT_EQ(listener.told.size(), 2u);
    mask->release();

    // The browser's display format follows the transport's, and a domain it is given.
    auto* format = new TTimeDomainValue;
    informer->setDisplayFormatValue(format);
    EXPECT_EQ(format->getOwner(), informer);
    informer->setDisplayDomain(TTimeDomain(kDomainSamples, 48000.0));
    EXPECT_EQ(format->getDomain().getId(), kDomainSamples);
    format->release();

    // Expand all and collapse all work on the first view, a tree viewer.
    attachViewers();
    UValue expand;
    expand.setOwner(informer, PArrInformer::kExpandAllTag);
    expand.setType(UValue::kTypeNumber);
    expand.setMax(1);
    expand.changeValue(1);
    EXPECT_TRUE(keysEntry->hasFlag(GTreeEntry::kExpanded));
    UValue collapse;
    collapse.setOwner(informer, PArrInformer::kCollapseAllTag);
    collapse.setMax(1);
    collapse.changeValue(1);
    EXPECT_FALSE(keysEntry->hasFlag(GTreeEntry::kExpanded));

    // The insert button inserts into the container the folder viewer lists.
    treeViewer->setCurrentEntry(partEntry, true);
    list(partEntry);
    choose(0);
    const int32_t before = count(keysPart->getNode());
    UValue add;
    add.setOwner(informer, PArrInformer::kInsertTag);
    add.setMax(1);
    add.changeValue(1);
    EXPECT_EQ(count(keysPart->getNode()), before + 1);
    tree->fetchChildren(partEntry);
    EXPECT_EQ(partEntry->countChildren(false), before + 1);
}

// The list editor's renumbering: the shown rows from 0 on, in row order, hidden rows
// without a number.
TEST_F(BrowserEditTest, RenumberingSkipsHiddenRows)
{
    makeInformer(true);
    rootEntry = tree->getRoot();
    keysEntry = entryFor(rootEntry, keys);
    partEntry = entryFor(keysEntry, keysPart);
    list(partEntry);
    tree->fetchChildren(partEntry);
    auto* mask = new UIntValue(0, 127);
    informer->setTypeMaskValue(mask);
    mask->setValue(PArrInformer::kMaskControllers);
    informer->renumberEntries(partEntry, tree);
    const uint32_t key = Link::rowNumberKey();
    std::vector<int64_t> numbers;
    for (GTreeEntry* row = partEntry->getFirstChild(); row; row = row->getNextSibling()) {
        MEvent* event = linkOf(row)->getEvent();
        numbers.push_back(event->getAttributes().find(key) ? event->getAttributes().getInt64Value(key) : -1);
        if (event == controller) {
            EXPECT_EQ(numbers.back(), -1);
        }
    }
    std::vector<int64_t> shown;
    for (int64_t n : numbers)
        if (n >= 0)
            shown.push_back(n);
    EXPECT_EQ(shown, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    mask->release();
}

// A region inserted into an audio event lasts one second of the clip and is numbered after
// the clip's regions; the row's frame is its container's, as audio events have none.
TEST_F(BrowserEditTest, RegionsAreOneSecondAndNumbered)
{
    auto* stream = new AudioMemoryStream;
    auto* clip = new PAudioClip(stream);
    stream->release();
    auto* audioPart = new MAudioPartEvent("Loop", TTimeDomain());
    audioPart->setStart(0.0);
    audioPart->setLength(60.0);
    drums->getNode()->addEvent(audioPart);
    auto* event = new MAudioEvent(clip);
    event->setStart(2.0);
    event->setLength(8.0);
    audioPart->getNode()->addEvent(event);
    clip->release();
    GTreeEntry* drumsEntry = entryFor(rootEntry, drums);
    GTreeEntry* audioPartEntry = entryFor(drumsEntry, audioPart);
    GTreeEntry* eventEntry = entryFor(audioPartEntry, event);
    ASSERT_NE(eventEntry, nullptr);
    EXPECT_EQ(linkOf(eventEntry)->getKind(), Link::kAudioEvent);
    EXPECT_EQ(linkOf(eventEntry)->getContext(), nullptr);
    list(eventEntry);
    ASSERT_EQ(insert->countStrings(), 1);
    EXPECT_STREQ(insert->getStringAt(0), "Region");
    const double rate = clip->getSampleRate();
    ASSERT_GT(rate, 0.0);
    for (int32_t number = 1; number <= 2; ++number) {
        SCOPED_TRACE(number);
        auto* region = dynamic_cast<MRegionMarker*>(informer->insertNewAt(eventEntry, TTime(gSecondsDomain, 5.0)));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(std::string(region->getName()), "Region " + std::to_string(number));
        EXPECT_DOUBLE_EQ(region->getLength(), rate);
        MContext* frame = linkOf(audioPartEntry)->getContext();
        EXPECT_NEAR(region->getStart(), frame->globalToContentPosition(event, 5.0), 1e-6);
        EXPECT_EQ(lastDescription(), "Insert Region");
    }
    processor()->undo();
    processor()->undo();
    int32_t regions = 0;
    for (int32_t i = 0; i < clip->getEventCount(); ++i)
        regions += clip->getEvent(i)->isTypeOf("MRegionMarker") ? 1 : 0;
    EXPECT_EQ(regions, 0);
}

// The root makes a track of the chosen "Track Class" component, numbered when its name is
// taken, in one "Add Track" step.
TEST_F(BrowserEditTest, TheRootAddsTracksOfTheChosenClass)
{
    list(rootEntry);
    int32_t folderItem = -1;
    for (int32_t i = 0; i < insert->countStrings(); ++i)
        if (std::string(insert->getStringAt(i)) == "Folder")
            folderItem = i;
    ASSERT_GE(folderItem, 0);
    choose(folderItem);
    const int32_t before = count(root->getNode());
    auto* made = dynamic_cast<MEvent*>(informer->insertNewAt(rootEntry, TTime(gSecondsDomain, 0.0)));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("MFolderTrack"));
    EXPECT_EQ(count(root->getNode()), before + 1);
    EXPECT_EQ(lastDescription(), "Add Track");
    // Tracks are not the browser's own change: the project's notification lists them.
    EXPECT_FALSE(informer->isOwnChange());
    auto* second = dynamic_cast<MEvent*>(informer->insertNewAt(rootEntry, TTime(gSecondsDomain, 0.0)));
    ASSERT_NE(second, nullptr);
    EXPECT_STRNE(second->getName(), made->getName());
    processor()->undo();
    processor()->undo();
    EXPECT_EQ(count(root->getNode()), before);
    processor()->redo();
    EXPECT_EQ(count(root->getNode()), before + 1);
}

}} // namespace
} // namespace lumetra
