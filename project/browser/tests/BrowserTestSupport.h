/*
 * Builds a small project before each test and takes it down afterwards, keeping raw pointers to
 * its objects so that a test can recognise them by address in the browser's links. SetUp resets
 * process-wide state before the document exists, and TearDown resets it again after the release.
 * makeInformer has to run before childrenOf, title or entryFor, which use the informer or the tree
 * without a null check.
 */
#pragma once
// A real project for the browser's tests, without any window: a MIDI track
// "Keys" with a part of a note, a controller, a program change, a poly
// pressure, a pitch bend and a system-exclusive event; a MIDI track "Bass" with
// a part and a volume lane holding two points; a group channel (a device track)
// with a volume lane; and a folder track holding an empty MIDI track. The tree
// and the informer over it are made on demand.

#include "devices/core/PortReference.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GActionProcessor.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {

class BrowserProject : public ::testing::Test {
protected:
    static constexpr int32_t kVolumeTag = 1;

    void SetUp() override
    {
        FDefaultPool::resetForTesting();
        PArrInformer::registerDefaults();
        TGTransport::resetForTesting();
        // Both backends are members of this fixture and are registered by address, so TearDown has
        // to unhook them before the fixture is destroyed.
        dialogs::setAlertBackend(&alerts);
        dialogs::setBusyCursorBackend(&busy);
        document = new PArrangement(nullptr);
        root = document->getRoot();
        root->setLength(600.0);

        keys = addMidiTrack("Keys");
        keysPart = addPart(keys, "Keys Part", 1.0, 4.0);
        note = addEvent(keysPart, new MMidiNote(60, 100), 0.0);
        note->setLength(480.0);
        controller = addEvent(keysPart, new MMidiController(7, 90), 0.5);
        program = addEvent(keysPart, new MMidiProgramChange(4), 1.0);
        poly = addEvent(keysPart, new MMidiPolyPressure(60, 30), 1.5);
        bend = addEvent(keysPart, new MMidiPitchBend(0, 64), 2.0);
        const uint8_t bytes[] = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
        sysex = addEvent(keysPart, new MMidiSysex(bytes, int32_t(sizeof bytes)), 2.5);

        bass = addMidiTrack("Bass");
        bassPart = addPart(bass, "Bass Part", 0.0, 2.0);
        addEvent(bassPart, new MMidiNote(36, 90), 0.0);
        bassVolume = openLane(bass, kVolumeTag);
        // openLane gives null for a track without automation. The comma keeps both calls under the
        // one condition, so neither point goes to a null lane.
        if (bassVolume)
            addPoint(bassVolume, 0.5, 0.25f), addPoint(bassVolume, 1.5, 0.75f);

        group = static_cast<MDeviceTrackEvent*>(createGroupChannelTrack(root));
        group->setName("Group 1");
        root->getNode()->addEvent(group);
        groupVolume = openLane(group, kVolumeTag);

        folder = new MFolderTrack(root, "Folder");
        root->getNode()->addEvent(folder);
        // Built on the same root but added to the folder's node, so it sits one level below the
        // other tracks.
        inner = new MMidiTrackEvent(root, PortReference(), "Inner");
        folder->getNode()->addEvent(inner);
    }

    void TearDown() override
    {
        // The informer and the tree were made over the root, so they go while the project still
        // exists.
        dropInformer();
        if (root->getActionProcessor())
            root->getActionProcessor()->clear();
        document->release();
        MProject::resetForTesting();
        TGTransport::resetForTesting();
        dialogs::setBusyCursorBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        FDefaultPool::resetForTesting();
    }

    MMidiTrackEvent* addMidiTrack(const char* name)
    {
        auto* track = new MMidiTrackEvent(root, PortReference(), name);
        root->getNode()->addEvent(track);
        return track;
    }
    static MMidiPartEvent* addPart(MTrackEvent* track, const char* name, double start, double length)
    {
        auto* part = new MMidiPartEvent(name, TTimeDomain());
        // Start and length are set before the part enters the track's node, so the node never
        // holds it at a default position.
        part->setStart(start);
        part->setLength(length);
        track->getNode()->addEvent(part);
        return part;
    }
    template <class Event>
    static Event* addEvent(MMidiPartEvent* part, Event* event, double start)
    {
        event->setStart(start);
        part->getNode()->addEvent(event);
        return event;
    }
    static MAutomationTrackEvent* openLane(MTrackEvent* track, int32_t tag)
    {
        MAutomationNode* automation = track->getAutomation();
        return automation ? automation->createTrackEvent(tag) : nullptr;
    }
    static void addPoint(MAutomationTrackEvent* lane, double start, float value)
    {
        // Each point opens its own write accessor and releases it at once, so no writer stays open
        // between calls. The lane must not be null.
        MAccessor* writer = lane->getNode()->createAccessor(MDataNode::kWrite);
        writer->insert(new MParamEvent(start, value, false));
        writer->release();
    }

    // A counted object the test gives its reference back to when it ends.
    template <class T>
    static std::unique_ptr<T, void (*)(T*)> held(T* object)
    {
        // The lambda captures nothing, so it converts to the plain function pointer in the return
        // type. unique_ptr skips its deleter for null, so a null object is never released.
        return {object, [](T* o) { o->release(); }};
    }

    void makeInformer(bool listMode = false)
    {
        // An earlier pair is dropped first, so one test can call this once for each listMode.
        // Entries taken from the old tree must not be used afterwards.
        dropInformer();
        tree = PArrInformer::createTree(root);
        informer = new PArrInformer(tree, root, listMode);
    }
    void dropInformer()
    {
        // The informer was built on the tree and is released before it. Both pointers end as null,
        // so TearDown can call this in a test that made no informer.
        if (informer)
            informer->release();
        informer = nullptr;
        if (tree)
            tree->release();
        tree = nullptr;
    }

    // The children the informer gives for a link, each with one reference the
    // list holds.
    struct Children {
        Children() { list.setOwnershipMode(CmContainer::kModeOwned); }
        CmLinkedList list;
        int32_t flags = 0;
        bool result = false;
        PArrBrowseLink* at(int32_t index) const { return static_cast<PArrBrowseLink*>(list.at(index)); }
        int32_t count() const { return list.getCount(); }
        // The first child that shows the object, or none.
        PArrBrowseLink* of(const CmObject* object) const
        {
            for (int32_t i = 0; i < count(); ++i)
                if (at(i)->getObject() == object)
                    return at(i);
            return nullptr;
        }
    };
    void childrenOf(CmObject* link, Children& out)
    {
        // Only the flags are reset here, not the list, so pass a fresh Children for each link.
        out.flags = 0;
        out.result = informer->getChildren(link, out.list, out.flags);
    }
    std::string title(CmObject* link)
    {
        CmStr text;
        // A failed call gives the marker text, while a null text pointer gives an empty string,
        // because std::string must not be built from null.
        return informer->getTitle(link, text) ? std::string(text.text() ? text.text() : "") : std::string("<none>");
    }
    // The entry of the tree under the parent whose link shows the object (fetched
    // first).
    GTreeEntry* entryFor(GTreeEntry* parent, const CmObject* object)
    {
        // Only direct children are searched, so a part takes two calls: keys under the tree's
        // root, then keysPart under the entry found.
        tree->fetchChildren(parent);
        for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling())
            if (auto* link = dynamic_cast<PArrBrowseLink*>(child->getDataObject()); link && link->getObject() == object)
                return child;
        return nullptr;
    }
    PArrBrowseLink* linkOf(GTreeEntry* entry) const
    {
        // Takes entryFor's result as it is: a missing entry gives null, and so does one whose data
        // object is not a browse link.
        return entry ? dynamic_cast<PArrBrowseLink*>(entry->getDataObject()) : nullptr;
    }

    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedBusyCursor busy;
    // The fixture releases this one reference for the project. The pointers from root to inner are
    // borrowed and must not be used after TearDown.
    PArrangement* document = nullptr;
    MRoot* root = nullptr;
    MMidiTrackEvent* keys = nullptr;
    MMidiPartEvent* keysPart = nullptr;
    MMidiNote* note = nullptr;
    MMidiController* controller = nullptr;
    MMidiProgramChange* program = nullptr;
    MMidiPolyPressure* poly = nullptr;
    MMidiPitchBend* bend = nullptr;
    MMidiSysex* sysex = nullptr;
    MMidiTrackEvent* bass = nullptr;
    MMidiPartEvent* bassPart = nullptr;
    MAutomationTrackEvent* bassVolume = nullptr;
    MDeviceTrackEvent* group = nullptr;
    MAutomationTrackEvent* groupVolume = nullptr;
    MFolderTrack* folder = nullptr;
    MMidiTrackEvent* inner = nullptr;
    GTree* tree = nullptr;
    PArrInformer* informer = nullptr;
};

} // namespace lumetra::test
