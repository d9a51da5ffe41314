/*
 * Checks a project root from construction through activation, saving, reading back, undo history
 * and length fitting, mostly on the small project the playback fixture builds before each test.
 * The save tests write a root through a binary archive into a memory stream, then rewind it and
 * read it back with MRoot::readProject, which gives null for data it refuses. Older file layouts
 * come from a root subclass that reports a chosen class version and writes the parts that version
 * held. Ownership runs through the tests: adding an event to a node hands over the caller's
 * reference, so a test that needs the event afterwards retains it first.
 */
#include "audio/fades/MAutoFadeSetting.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MModelServices.h"
#include "model/MRootUpdater.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/PPool.h"
#include "model/PZoomLocations.h"
#include "model/MTrackList.h"
#include "model/MTrackListModel.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/tests/ProjectTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::addTo;
using test::TestEvent;

// The track list model the project window's layer builds, as far as the root sees it.
class PTrackList : public MTrackListModel {
    // The root pointer is plain and takes no reference, so the model must not be asked for its
    // source once the root is gone. The constructor's default argument is needed because the class
    // is registered with createDefaultInstance, which builds it without arguments when an archive
    // holds one.
    LUMETRA_DECLARE_CLASS(PTrackList, GModel)
public:
    explicit PTrackList(MRoot* root = nullptr) : root_(root) {}
    CmObject* clone() const override { return nullptr; }
    void setSource(MRoot* root) override { root_ = root; }
    MRoot* getSource() const override { return root_; }
    MRoot* getRoot() const { return root_; }

private:
    MRoot* root_;
};

// Has the signature MTrackListModel::setFactory expects. The caller gets the new model's first
// reference.
MTrackListModel* makeTrackList(MRoot* root) { return new PTrackList(root); }

class RootTest : public test::PlaybackFixture {
protected:
    // The order matters: the base SetUp constructs an MRoot, which expects to have a track list
    // model from the start, so the class and the factory must be in place before it runs.
    void SetUp() override
    {
        // A function-local static runs its initialiser once per process, so the class is
        // registered a single time although SetUp runs before each test.
        static const bool registered = [] {
            registerClass<PTrackList>(GModel::classRecord(), &createDefaultInstance<PTrackList>);
            return true;
        }();
        (void)registered;
        MTrackListModel::setFactory(&makeTrackList);
        test::PlaybackFixture::SetUp();
    }
    // Reverse of SetUp: the base releases the root first, and the factory is withdrawn after that,
    // so no later test suite inherits it.
    void TearDown() override
    {
        test::PlaybackFixture::TearDown();
        MTrackListModel::setFactory(nullptr);
    }

    // A track event of the test kind named by its content node, added to the project.
    MTrackEvent* addTrack(const char* name, MDataNode* into = nullptr)
    {
        // The event keeps the node and the track, so the two creation references are dropped at
        // once. The event's own reference goes to the list it is added to; the returned pointer is
        // therefore borrowed, and a test that removes the track must retain it beforehand.
        auto* node = new MListNode(name);
        auto* track = new MTrack();
        auto* event = new MTrackEvent(node, track);
        node->release();
        track->release();
        event->setName(name);
        (into ? into : root->getNode())->addEvent(event);
        return event;
    }
};

// Pins down what a root holds before anything is loaded or activated. It uses a root of its own,
// because the fixture's already has a track and a changed length.
TEST_F(RootTest, NewRootDefaults)
{
    MRoot fresh(nullptr, "Untitled");
    ASSERT_NE(fresh.getTempoMap(), nullptr);
    EXPECT_EQ(fresh.getTempoMap()->getTempoAtSeconds(0.0), 120.0f);
    EXPECT_FALSE(fresh.getTempoMap()->hasTempoChanges());
    ASSERT_NE(fresh.getSignatureMap(), nullptr);
    TBarPosition bar;
    ASSERT_TRUE(fresh.getSignatureMap()->getBarPosition(0, bar));
    EXPECT_EQ(bar.numerator, 4);
    EXPECT_EQ(bar.denominator, 4);
    // The three tracks have different static types, so each is cast to the common base to fit in
    // one initialiser list. They must be musical and share the root's own tempo map, or their
    // events would follow another tempo than the project.
    for (MTrackEvent* master : {static_cast<MTrackEvent*>(fresh.getTempoTrack()), static_cast<MTrackEvent*>(fresh.getSignatureTrack()),
                                static_cast<MTrackEvent*>(fresh.getMarkerDevice()->getTrack())}) {
        // Masking and comparing with the whole constant, not with zero, also holds if the constant
        // has several bits: a partly set flag would fail.
        EXPECT_EQ(master->getTrackFlags() & MTempoTrackEvent::kMasterTrack, MTempoTrackEvent::kMasterTrack);
        EXPECT_FALSE(master->canCopy());
        EXPECT_TRUE(master->getNode()->getDomain().isMusical());
        EXPECT_EQ(master->getNode()->getDomain().getTempoMap(), fresh.getTempoMap());
    }
    EXPECT_EQ(fresh.getSampleRate(), 44100.0f);
    EXPECT_EQ(fresh.getRecordBits(), 16.0f);
    ASSERT_NE(fresh.getPool(), nullptr);
    EXPECT_EQ(fresh.getPool()->countMedia(), 0);
    EXPECT_EQ(fresh.getPool()->getRoot(), &fresh);
    ASSERT_NE(fresh.getMarkerDevice(), nullptr);
    ASSERT_NE(fresh.getMarkerEvent(), nullptr);
    EXPECT_STREQ(fresh.getMarkerEvent()->getName(), "Marker");
    EXPECT_EQ(fresh.getMarkerEvent()->getNode()->getEventCount(), 2) << "the two locator markers";
    ASSERT_NE(fresh.getTrackListModel(), nullptr);
    EXPECT_EQ(fresh.getTrackListModel()->getSource(), &fresh);
    ASSERT_NE(fresh.getActionProcessor(), nullptr);
    ASSERT_NE(fresh.getTrackList(), nullptr);
    EXPECT_STREQ(fresh.getTrackList()->getName().text(), "Untitled");
    EXPECT_EQ(fresh.getEventIDCount(), 0);
    EXPECT_FALSE(fresh.isModified());
    EXPECT_TRUE(fresh.hasFlag(MRoot::kUnattached)) << "unattached until its first activation";
    EXPECT_STREQ(fresh.getName(), "Untitled");
    EXPECT_FALSE(fresh.postUpdate(fresh.getTrackList(), 1)) << "an unattached root queues nothing";
    EXPECT_TRUE(fresh.isA("MGroupEvent"));
}

// A node of a root keeps the root's own maps whatever maps the domain handed to it carries
// (another root's here, as a copy's or the transport's stand-in would): a foreign tempo map
// in one track's domain is saved as a second tempo track, and a reopened project then saves
// other bytes.
TEST_F(RootTest, ATrackDomainAlwaysTakesTheRootsOwnMaps)
{
    // The second root exists to supply a pair of maps that is certainly not the fixture root's.
    // The assertion after it guards the premise: with equal maps the later comparisons would prove
    // nothing.
    MRoot other(nullptr, "Other");
    ASSERT_NE(other.getTempoMap(), root->getTempoMap());
    const TTimeDomain foreign(other.getTempoMap(), other.getSignatureMap());
    // A node without a root keeps the foreign domain, so its saved attributes describe the foreign
    // maps. They are the input for the third entry, which loads them into a node that does belong
    // to a root.
    auto* carrier = new MListNode("Carrier");
    carrier->setDomain(foreign);
    FAttributes stored;
    ASSERT_TRUE(carrier->saveAttributes(stored));
    carrier->release();

    // Each entry is one route by which a domain can reach a node. The lambdas capture nothing, so
    // they convert to plain function pointers; what they need comes in as arguments, and the
    // unused ones stay unnamed. A new route is covered by adding a row.
    struct Entry {
        const char* name;
        void (*apply)(MTrackEvent& track, const TTimeDomain& domain, FAttributes& stored);
    };
    const Entry entries[] = {
        {"the node's domain set", [](MTrackEvent& t, const TTimeDomain& d, FAttributes&) { t.getNode()->setDomain(d); }},
        {"the track's domain set", [](MTrackEvent& t, const TTimeDomain& d, FAttributes&) { t.setDomain(d); }},
        {"the node's attributes loaded", [](MTrackEvent& t, const TTimeDomain&, FAttributes& a) { t.getNode()->loadAttributes(a); }},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        MTrackEvent* track = addTrack(entry.name);
        // Checked before the domain is applied, because the rule under test depends on the node
        // already belonging to the root.
        ASSERT_EQ(track->getNode()->getRoot(), root);
        entry.apply(*track, foreign, stored);
        const TTimeDomain& domain = track->getNode()->getDomain();
        ASSERT_TRUE(domain.isMusical());
        EXPECT_EQ(domain.getTempoMap(), root->getTempoMap());
        EXPECT_EQ(domain.getSignatureMap(), root->getSignatureMap());
    }

    // Off its root the node keeps what it is given, and takes the maps of the root it joins.
    auto* loose = new MListNode("Loose");
    loose->setDomain(foreign);
    EXPECT_EQ(loose->getDomain().getTempoMap(), other.getTempoMap());
    loose->setRoot(root);
    EXPECT_EQ(loose->getDomain().getTempoMap(), root->getTempoMap());
    // The node is taken off the root again before its last reference is dropped.
    loose->setRoot(nullptr);
    loose->release();
}

// Whoever hears the transport change while a project goes or comes finds its musical domain
// on one project's pair of maps: a domain taken from it half way (another project's or the
// stand-in tempo with this project's signatures) would put a tempo track of its own into a
// track's domain.
TEST_F(RootTest, TheTransportTakesTheMapsOfAProjectAsOnePair)
{
    // Asks the transport for its domain inside the notification itself, the moment at which a
    // half-made change would show. Looking only after activate or deactivate returns would miss
    // it.
    struct Watcher : CmObject {
        MRoot* root = nullptr;
        int mixed = 0;
        int heard = 0;
        void update(CmObject*, int32_t) override
        {
            const TTimeDomain domain = gTransport().getMusicalDomain();
            ++heard;
            // True when exactly one of the two maps is the root's. With the root's tempo map and
            // another signature map the sides are true and false, which counts as mixed; both the
            // root's or neither gives equal sides and is accepted.
            if ((domain.getTempoMap() == root->getTempoMap()) != (domain.getSignatureMap() == root->getSignatureMap()))
                ++mixed;
        }
    } watcher;
    watcher.root = root;
    root->activate();
    ASSERT_EQ(gTransport().getMusicalDomain().getTempoMap(), root->getTempoMap());
    // Added after the first activation, so it hears one deactivation and one activation. It lives
    // on the stack and must be removed before the function ends, or the transport would keep a
    // pointer to a dead object.
    gTransport().addDependent(&watcher);
    root->deactivate();
    const TTimeDomain idle = gTransport().getMusicalDomain();
    EXPECT_NE(idle.getTempoMap(), root->getTempoMap());
    EXPECT_NE(idle.getSignatureMap(), root->getSignatureMap());
    root->activate();
    gTransport().removeDependent(&watcher);
    // Without this check a transport that sent no notifications would pass, since the mixed count
    // would stay at zero.
    EXPECT_GT(watcher.heard, 0);
    EXPECT_EQ(watcher.mixed, 0);
    EXPECT_EQ(gTransport().getMusicalDomain().getTempoMap(), root->getTempoMap());
    EXPECT_EQ(gTransport().getMusicalDomain().getSignatureMap(), root->getSignatureMap());
    root->deactivate();
}

TEST_F(RootTest, ActivationAttachesAndKeepsTheModifiedState)
{
    // Runs the whole cycle from both starting states, because a root that set or cleared the flag
    // during activation would still pass with one of them.
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        auto* project = new MRoot(nullptr, "Other");
        if (modified)
            project->setModified();
        MProject::instance().addRoot(project);
        ASSERT_TRUE(MProject::instance().activateRoot(project));
        EXPECT_FALSE(project->hasFlag(MRoot::kUnattached));
        EXPECT_TRUE(project->isActiveRoot());
        EXPECT_EQ(gTransport().getTempoMap(), project->getTempoMap());
        EXPECT_EQ(gTransport().getSignatureMap(), project->getSignatureMap());
        EXPECT_EQ(project->isModified(), modified);
        // The same call returns false on a root that was never activated, so this shows that
        // activation has opened the update queue.
        EXPECT_TRUE(project->postUpdate(project->getTrackList(), 1));
        // Removing the active project also deactivates it and marks it as closing. The test still
        // holds its creation reference, which is why the project can be examined afterwards and is
        // released at the end.
        MProject::instance().removeRoot(project);
        EXPECT_FALSE(project->isActiveRoot());
        EXPECT_TRUE(project->isClosing());
        EXPECT_NE(gTransport().getTempoMap(), project->getTempoMap()) << "the transport's own maps are back";
        EXPECT_EQ(project->isModified(), modified);
        project->release();
    }
}

// Records what it was told; a hook that leaves at its first activation, as one-time setups do.
class CountingHook : public MActivationHook {
public:
    // The log is held by reference and is written to even from the destructor, so the vector must
    // be declared before the project that owns the hooks and outlive it.
    CountingHook(std::vector<std::string>& log, const char* name, bool leaves) : log_(log), name_(name), leaves_(leaves)
    {
    }
    ~CountingHook() override { log_.push_back(name_ + " destroyed"); }
    void activated(MRoot* root) override
    {
        log_.push_back(name_ + " activated");
        // Removal drops the root's hold on the hook, and the expected log shows it destroyed at
        // that point, while this method is still running. Nothing may touch a member after this
        // call, so the log entry is written first.
        if (leaves_)
            root->removeActivationHook(this);
    }
    void deactivated(MRoot*) override { log_.push_back(name_ + " deactivated"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
    bool leaves_;
};

// Proves ownership through the order of log entries, with the destructor's entry marking when a
// hook dies. It also shows that a hook may remove itself while the root is walking its hooks
// without the next one being skipped.
TEST_F(RootTest, TheRootOwnsItsActivationHooks)
{
    std::vector<std::string> log;
    auto* project = new MRoot(nullptr, "Hooked");
    auto* once = new CountingHook(log, "once", true);
    auto* stays = new CountingHook(log, "stays", false);
    project->addActivationHook(once);
    project->addActivationHook(stays);
    project->addActivationHook(once); // listed once
    MProject::instance().addRoot(project);
    ASSERT_TRUE(MProject::instance().activateRoot(project));
    EXPECT_FALSE(project->hasActivationHook(once));
    EXPECT_TRUE(project->hasActivationHook(stays));
    MProject::instance().removeRoot(project);
    // Activates the project a second time after its removal. The hook that left must stay silent,
    // and the one that stayed must be told again, which gives the second activated and deactivated
    // pair in the log.
    ASSERT_TRUE(MProject::instance().activateRoot(project));
    MProject::instance().removeRoot(project);
    // The hook that stayed goes with the root.
    project->release();
    EXPECT_EQ(log, (std::vector<std::string>{"once activated", "once destroyed", "stays activated", "stays deactivated",
                                             "stays activated", "stays deactivated", "stays destroyed"}));
}

TEST_F(RootTest, EventIdentifiersArePurgedAndReused)
{
    // Zero stands for no identifier; real ones start at 1 and are given out in the order they are
    // first asked for.
    EXPECT_EQ(root->getEventID(nullptr), 0);
    auto* a = new TestEvent(1.0);
    auto* b = new TestEvent(2.0);
    auto* c = new TestEvent(3.0);
    for (TestEvent* e : {a, b, c}) {
        // The node takes over one reference when the event is added. The extra one keeps the
        // pointer valid for the test after the event leaves the node.
        e->retain();
        addTo(trackNode, e);
    }
    EXPECT_EQ(root->getEventID(a), 1);
    EXPECT_EQ(root->getEventID(b), 2);
    EXPECT_EQ(root->getEventID(c), 3);
    EXPECT_EQ(root->getEventID(b), 2) << "an event keeps its identifier";

    // Removing an event changes the node's list, so the root's write lock is held around it.
    root->getLock().lockWrite();
    trackNode->removeEvent(c);
    root->getLock().unlockWrite();
    c->release(); // the list's reference came back with the removal
    // The second argument asks whether the event must still be in the project's tree. The removed
    // event keeps its table entry until the next save, so identifier 3 is found without that
    // condition and not found with it.
    EXPECT_EQ(root->findEventByID(3, false), c);
    EXPECT_EQ(root->findEventByID(3, true), nullptr) << "no longer in the tree";
    EXPECT_EQ(root->findEventByID(2, true), b);
    EXPECT_EQ(root->findEventByID(9, false), nullptr);

    // Saving purges the table; the freed identifier at its end is given out again.
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(root, true));
    }
    // Saving dropped the removed event from the table, leaving identifiers 1 and 2. The next event
    // therefore gets 3, and the removed one, asked for again, is treated as new and gets 4.
    EXPECT_EQ(root->getEventIDCount(), 2);
    auto* d = new TestEvent(4.0);
    d->retain();
    addTo(trackNode, d);
    EXPECT_EQ(root->getEventID(d), 3);
    EXPECT_EQ(root->getEventID(c), 4) << "a purged event is given a new identifier";
    EXPECT_EQ(root->getEventID(a), 1);
    for (TestEvent* e : {a, b, c, d})
        e->release();
}

// Identifiers are stored as 16-bit signed values, so the table must refuse a further event instead
// of handing out a number that would wrap when written.
TEST_F(RootTest, IdentifiersStopAtWhatTheStoredInt16Holds)
{
    std::vector<TestEvent*> events;
    // Makes one event more than there are identifiers: 32768 events for the numbers 1 to 32767.
    for (int32_t i = 1; i <= MRoot::kMaxEventID + 1; ++i)
        events.push_back(new TestEvent(double(i)));
    // Uses up 1 to 32766, through index 32765. The next line asks again for the event at that
    // index and must get its existing number, so the count does not move; index 32766 then takes
    // 32767, and index 32767 finds nothing left.
    for (int32_t i = 0; i < MRoot::kMaxEventID - 1; ++i)
        root->getEventID(events[size_t(i)]);
    EXPECT_EQ(root->getEventID(events[size_t(MRoot::kMaxEventID - 2)]), MRoot::kMaxEventID - 1);
    EXPECT_EQ(root->getEventID(events[size_t(MRoot::kMaxEventID - 1)]), MRoot::kMaxEventID) << "the last one";
    EXPECT_EQ(root->getEventID(events[size_t(MRoot::kMaxEventID)]), 0) << "none past 32767";
    // The refused event must not have added an entry either.
    EXPECT_EQ(root->getEventIDCount(), MRoot::kMaxEventID);
    for (TestEvent* e : events)
        e->release();
}

TEST_F(RootTest, NumberedNamesSkipNamesTaken)
{
    // With the fixture's own track, two tracks of the class are in the project.
    MTrackEvent* second = addTrack("Drums");
    // This track is never added to the project, so it does not count itself. The fixture's track
    // and the one named Drums are the two before it, and the number becomes 2 + 1, written with
    // two digits.
    auto* third = new MTrackEvent(new MListNode("Audio"), nullptr);
    third->getNode()->release();
    root->makeUniqueName(third);
    EXPECT_STREQ(third->getName(), "Audio 03") << "two tracks of the class before it";
    // With a track already bearing that name the next number is taken.
    second->getNode()->setName("Audio 03");
    // The base name is restored first, so the numbering again starts from Audio and not from the
    // name given before. Number 03 is now taken, and the search moves on to 04.
    third->setName("Audio");
    root->makeUniqueName(third);
    EXPECT_STREQ(third->getName(), "Audio 04");
    third->release();
    root->makeUniqueName(root->getMarkerEvent());
    EXPECT_STREQ(root->getMarkerEvent()->getName(), "Marker") << "the marker track keeps its name";
}

// Drives the length through the idle message, as the running program would, with the transport
// punched in at different distances from the end. At 50 s there are 70 s left and at 89.9 s there
// are 30.1 s, so neither extends the project; at 100 s only 20 s remain.
TEST_F(RootTest, RecordingGrowsTheProjectAheadOfThePosition)
{
    struct Case {
        double position;
        double expected;
    };
    // 120 s long: at 100 s the end is within 30 s, so it becomes 100 + 330 s.
    const Case cases[] = {{50.0, 120.0}, {89.9, 120.0}, {100.0, 430.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Each case needs a fresh transport, since the one before left it punched in at another
        // position.
        TGTransport::resetForTesting();
        ASSERT_TRUE(gTransport().startClock());
        root->setLength(120.0);
        gTransport().advanceTo(c.position);
        gTransport().punchIn(gTransport().getPositionSeconds());
        ASSERT_TRUE(gTransport().isPunchedIn());
        FMessage idle(static_cast<uint32_t>(MRoot::kIdleMessage));
        EXPECT_TRUE(root->handleMessage(&idle));
        // The value 430 in the table marks the case that grows. The comparison then uses the
        // transport's actual position plus 330 s, so a position that is not exactly 100 s after
        // the advance does not fail the test.
        EXPECT_NEAR(root->getLength(), c.expected == 430.0 ? gTransport().getPositionSeconds() + 330.0 : c.expected,
                    1e-9);
    }
    TGTransport::resetForTesting();
    root->setLength(120.0);
    FMessage idle(static_cast<uint32_t>(MRoot::kIdleMessage));
    root->handleMessage(&idle);
    EXPECT_EQ(root->getLength(), 120.0) << "not punched in: nothing changes";
}

// A document with a file in the test's temporary folder.
class FileOwner : public MRootOwner {
public:
    // The owner holds the only reference it makes to the path and drops it in the destructor;
    // getDocumentPath lends it out. The owner must therefore outlive the root constructed over it.
    explicit FileOwner(const std::string& folder, const char* file) : path_(new FNPath((folder + "/" + file).c_str(), kPathFile)) {}
    ~FileOwner() { path_->release(); }
    void rootActivated(MRoot*) override { ++activations; }
    void rootDeactivated(MRoot*) override { ++deactivations; }
    void rootLengthChanged(MRoot*) override { ++lengthChanges; }
    FNPath* getDocumentPath() override { return path_; }
    const char* getDocumentName() const override { return "doc"; }
    void setDocumentName(const char*) override {}
    void documentRenamed() override { ++renames; }
    FNPath* path_;
    int activations = 0, deactivations = 0, lengthChanges = 0, renames = 0;
};

// Returns a fresh, empty folder. The process id in its name keeps test processes running side by
// side apart, and removing the folder first clears what an earlier process with the same id may
// have left.
std::string testFolder(const char* name)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::string folder = std::string(base ? base : "/tmp") + "/" + name + "-" + std::to_string(::getpid());
    std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return folder;
}

// Tells whether the file can be opened for reading, which is enough for files the test itself has
// written.
bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

TEST_F(RootTest, RenamingTheDocumentKeepsItsExtensionAndFolder)
{
    struct Case {
        const char* name;
        const char* result; // null: refused
    };
    // The file name in use is Song.abc. A new name with an extension gets that extension in its
    // place, so Mix.xyz becomes Mix.abc, while one without is taken as it is. Names with a folder
    // separator, the two dot names, an empty name and a bare extension are refused, because they
    // would leave the folder or have no stem.
    const Case names[] = {
        {"Mix.xyz", "Mix.abc"}, {"Mix", "Mix"}, {"Song.abc", "Song.abc"}, {"a/b.abc", nullptr},
        {".", nullptr},         {"..", nullptr}, {"", nullptr},           {".xyz", nullptr},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.name);
        CmStr result;
        EXPECT_EQ(MRoot::documentFileName(c.name, "Song.abc", result), c.result != nullptr);
        if (c.result) {
            EXPECT_STREQ(result.text(), c.result);
        }
    }

    const std::string folder = testFolder("root-rename");
    std::ofstream(folder + "/Song.abc") << "song";
    std::ofstream(folder + "/Taken.abc") << "other";
    FileOwner owner(folder, "Song.abc");
    // Declared after the owner, so it is destroyed before the owner whose path it uses. Its name
    // comes from the document's file and not from the constructor argument.
    MRoot project(&owner, "Song");
    EXPECT_STREQ(project.getName(), "Song.abc");
    // With an owner present, setting the name renames the file on disk, and the owner is told once
    // it has happened.
    project.setName("Mix.xyz");
    EXPECT_TRUE(fileExists(folder + "/Mix.abc"));
    EXPECT_FALSE(fileExists(folder + "/Song.abc"));
    EXPECT_STREQ(project.getName(), "Mix.abc");
    EXPECT_EQ(owner.renames, 1);

    // The extension is exchanged before the check for an existing file: Taken.xyz becomes
    // Taken.abc, which is there already, so the rename is refused even though no Taken.xyz exists.
    EXPECT_FALSE(project.renameDocument("Taken.xyz")) << "never over another file";
    EXPECT_TRUE(fileExists(folder + "/Mix.abc"));
    // The first byte tells the two files apart: o from other means the file is untouched, while s
    // from song would mean it had been overwritten.
    EXPECT_EQ(std::ifstream(folder + "/Taken.abc").get(), 'o');
    EXPECT_FALSE(project.renameDocument("../Escape.abc"));
    EXPECT_FALSE(fileExists(folder + "/../Escape.abc"));
    // Still 1 after the two refusals, so the owner hears only of renames that took place.
    EXPECT_EQ(owner.renames, 1);
}

// Writes the stored layout of an older class version of the root.
// The zoom locations of an older root as such a file holds them: entries of a name, two
// times and two values.
class StoredZoomLocations : public PZoomLocations {
public:
    // The number of entries written and the number claimed in front of them are separate, so a
    // test can store a count that does not match the bytes that follow.
    StoredZoomLocations(int32_t count, int32_t nameLength, int32_t storedCount)
        : count_(count), nameLength_(nameLength), storedCount_(storedCount)
    {
    }
    // The layout is a 32-bit count, then for each entry a 32-bit name length, the name's bytes
    // without a terminator, two times and two 32-bit values. The loop runs over the entries really
    // present, and the first failed write ends it.
    bool write(FArchive& archive) override
    {
        FByteStream* out = archive.getStream();
        bool ok = out->writeInt32(storedCount_);
        for (int32_t i = 0; i < count_ && ok; ++i) {
            const std::string name(size_t(nameLength_), 'z');
            ok = out->writeInt32(nameLength_) && out->write(name.data(), nameLength_) == nameLength_ &&
                 TTime(gSecondsDomain, 2.0 * i).write(archive) && TTime(gSecondsDomain, 2.0 * i + 1).write(archive) &&
                 out->writeInt32(i) && out->writeInt32(-i);
        }
        return ok;
    }

private:
    int32_t count_, nameLength_, storedCount_;
};

// Stores itself under the root's own class name but with the version it was given, so the reader
// takes it for a root from an older file. The class record is a member, so an archive must be
// finished with the object before it is released. The zoom locations passed in are taken over and
// released by the destructor.
class StoredRoot : public MRoot {
public:
    // Before version 6 the marker device was a stand-in: its name and a plain track event,
    // which the track list may show as well.
    StoredRoot(int16_t version, bool standInListed = false, PZoomLocations* zoom = nullptr)
        : MRoot(nullptr, "Stored"), record_(MRoot::kStoredName, MGroupEvent::classRecord(), nullptr, 0, version),
          version_(version), zoom_(zoom ? zoom : new PZoomLocations)
    {
        auto* node = new MListNode("Marker");
        standIn_ = new MTrackEvent(node, nullptr);
        node->release();
        if (standInListed) {
            // The list takes a reference over when the event is added, and the destructor releases
            // one as well, so a second is needed.
            standIn_->retain();
            getTrackList()->addEvent(standIn_);
        }
    }
    ~StoredRoot() override
    {
        standIn_->release();
        zoom_->release();
    }
    // The archive learns class name and version from here; returning the private record is what
    // makes the stored version differ from the current one.
    const FClass* getClassInfo() const override { return &record_; }
    // From version 6 on the real device writes itself. Below that the stored form is a string and
    // a track event object, in that order.
    bool writeMarkerDevice(FArchive& archive)
    {
        if (version_ >= 6)
            return getMarkerDevice()->write(archive);
        return CmStr("Marker").write(archive) && archive.writeObject(standIn_, true);
    }
    // The order of the writes is the file format, and the version decides which optional parts
    // appear. Version 3 has zoom locations, model, fade settings and identifiers; version 4 loses
    // the model, and version 5 the zoom locations too. A part written for the wrong version would
    // put the reader out of step for what follows.
    bool write(FArchive& archive) override
    {
        auto* path = new FNPath("/music/project", kPathFolder);
        PZoomLocations* zoom = zoom_;
        // Balances the release in the loop at the end, which treats the four helper objects alike;
        // the member's own reference stays for the destructor.
        zoom->retain();
        auto* model = new PTrackList;
        model->setName("stored model");
        auto* fade = new MAutoFadeSetting;
        bool ok = MGroupEvent::write(archive) && archive.writeObject(path, true) &&
                  archive.writeObject(getPool(), true) && writeMarkerDevice(archive) &&
                  archive.writeObject(getTempoTrack(), true) && archive.writeObject(getSignatureTrack(), true);
        if (version_ > 0 && version_ < 5)
            ok = ok && archive.writeObject(zoom, true);
        if (version_ > 0 && version_ < 4)
            ok = ok && archive.writeObject(model, true);
        if (version_ > 1)
            ok = ok && archive.writeObject(fade, true);
        if (version_ > 2) {
            MEvent* first = getTrackList()->getEvent(0);
            // An identifier table of one entry: the count 1, the identifier 7 and the event it
            // belongs to. Seven is not the number a new table would give first, so finding it
            // after reading proves that it came from the file.
            ok = ok && archive.getStream()->writeInt16(1) && archive.getStream()->writeInt16(7) &&
                 archive.writeObject(first, true);
        }
        for (CmObject* object : {static_cast<CmObject*>(path), static_cast<CmObject*>(zoom),
                                 static_cast<CmObject*>(model), static_cast<CmObject*>(fade)})
            object->release();
        return ok;
    }

private:
    FClass record_;
    int16_t version_;
    PZoomLocations* zoom_;
    MTrackEvent* standIn_ = nullptr;
};

// Through the reader of untrusted project files, so that every stored form here passes
// its class filter.
MRoot* readRoot(FMemoryStream& stream)
{
    // Writing leaves the stream at its end, so it must go back to the start before it is read. The
    // caller owns the returned root, or gets null when the reader refuses the data.
    stream.rewind();
    FBinaryArchive in(&stream, false);
    return MRoot::readProject(in);
}

// Reads four stored layouts and expects the same kind of project from each. Parts the current root
// no longer stores must be consumed, and missing ones made anew, without marking the project as
// modified.
TEST_F(RootTest, OlderStoredVersionsReadTheirObsoleteParts)
{
    struct Case {
        int16_t version;
        const char* modelName; // the stored model's, or "" for a new one
        bool fade;
        bool ids;
    };
    // Only version 3 lies below 4, the limit under which the track list model is stored, so it is
    // the one case that expects the stored name. The others get a new model, whose name is empty.
    const Case cases[] = {{3, "stored model", true, true}, {4, "", true, true}, {5, "", true, true},
                          {6, "", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto* stored = new StoredRoot(c.version);
        auto* node = new MListNode("Strings");
        stored->getTrackList()->addEvent(new MTrackEvent(node, nullptr));
        node->release();
        stored->getTempoMap()->setRehearsalTempo(90.0f);
        FMemoryStream stream;
        {
            // The inner scope ends the archive before the stored root is released and the stream
            // is read.
            FBinaryArchive out(&stream, true);
            ASSERT_TRUE(out.writeObject(stored, true));
        }
        stored->release();
        MRoot* read = readRoot(stream);
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->getWorkingDirectory()->getName(), "project");
        EXPECT_EQ(read->getTempoMap()->getRehearsalTempo(), 90.0f);
        ASSERT_NE(read->getTrackListModel(), nullptr);
        EXPECT_STREQ(read->getTrackListModel()->getName().text(), c.modelName);
        EXPECT_EQ(read->getTrackListModel()->getSource(), read);
        EXPECT_EQ(read->getAutoFadeSettings() != nullptr, c.fade);
        ASSERT_EQ(read->getEventIDCount(), 1);
        // The identifier must lead to the very track in the list and not to a second copy of it,
        // although the file mentions the track in both places.
        EXPECT_EQ(read->findEventByID(7, true), read->getTrackList()->getEvent(0));
        EXPECT_EQ(read->getEventID(read->getTrackList()->getEvent(0)), 7) << "a stored identifier is kept";
        MMarkerTrackEvent* markers = read->getMarkerDevice()->getTrack();
        ASSERT_NE(markers, nullptr) << "an older stand-in gives way to a new marker track";
        EXPECT_EQ(markers->getRoot(), read);
        EXPECT_EQ(markers->getDevice(), read->getMarkerDevice());
        EXPECT_EQ(markers->getNode()->getEventCount(), 2);
        EXPECT_TRUE(markers->getNode()->getDomain().isMusical());
        EXPECT_EQ(markers->getNode()->getDomain().getTempoMap(), read->getTempoMap());
        EXPECT_FALSE(read->isModified());
        read->release();
    }
}

TEST_F(RootTest, AVersionFourRootWithZoomLocationsOpensWithItsTracks)
{
    struct Case {
        int32_t count, nameLength, storedCount;
        bool readable;
    };
    // The count bound by the bytes left, a name at its limit, one over it.
    const Case cases[] = {{2, 5, 2, true},
                          {2, PZoomLocations::kMaxNameLength, 2, true},
                          {1, PZoomLocations::kMaxNameLength + 1, 1, false},
                          {0, 0, 0, true},
                          {2, 5, 0x7FFFFFFF, false},
                          {2, 5, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.nameLength << " " << c.storedCount);
        // The stored root takes over the zoom locations, so nothing here releases them.
        auto* stored = new StoredRoot(4, false, new StoredZoomLocations(c.count, c.nameLength, c.storedCount));
        for (const char* name : {"Strings", "Horns"}) {
            auto* node = new MListNode(name);
            stored->getTrackList()->addEvent(new MTrackEvent(node, nullptr));
            node->release();
        }
        FMemoryStream stream;
        {
            FBinaryArchive out(&stream, true);
            ASSERT_TRUE(out.writeObject(stored, true));
        }
        stored->release();
        MRoot* read = readRoot(stream);
        // Compares in both directions: a damaged file that opens fails the test just as a good one
        // that is refused.
        ASSERT_EQ(read != nullptr, c.readable);
        if (!read)
            continue;
        ASSERT_EQ(read->getTrackList()->getEventCount(), 2);
        EXPECT_STREQ(static_cast<MTrackEvent*>(read->getTrackList()->getEvent(0))->getNode()->getName().text(),
                     "Strings");
        EXPECT_STREQ(static_cast<MTrackEvent*>(read->getTrackList()->getEvent(1))->getNode()->getName().text(),
                     "Horns");
        EXPECT_NE(read->getAutoFadeSettings(), nullptr) << "the parts after the zoom locations are read in step";
        // The identifier table is the last part of the stored root, so finding its one entry shows
        // that the reader kept its place to the end.
        EXPECT_EQ(read->getEventIDCount(), 1);
        read->release();
    }
}

TEST_F(RootTest, AnOlderStandInMarkerTrackInTheListIsReplacedInItsRow)
{
    auto* stored = new StoredRoot(5, true);
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(stored, true));
    }
    stored->release();
    MRoot* read = readRoot(stream);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getTrackList()->getEventCount(), 1);
    MEvent* row = read->getTrackList()->getEvent(0);
    EXPECT_EQ(row, read->getMarkerDevice()->getTrack()) << "the list shows the new marker track";
    EXPECT_EQ(row->getParentNode(), read->getTrackList());
    // Saved again, it is the current version and reads back with one marker track.
    FMemoryStream again;
    {
        // What is written here is an ordinary root, so the second pass goes through the current
        // layout and checks that the replacement itself can be stored.
        FBinaryArchive out(&again, true);
        ASSERT_TRUE(out.writeObject(read, true));
    }
    read->release();
    MRoot* reread = readRoot(again);
    ASSERT_NE(reread, nullptr);
    ASSERT_EQ(reread->getTrackList()->getEventCount(), 1);
    EXPECT_EQ(reread->getTrackList()->getEvent(0), reread->getMarkerDevice()->getTrack());
    reread->release();
}

TEST_F(RootTest, WrittenRootReadsBack)
{
    addTrack("Violins");
    // The root keeps its own reference to the path; the next line drops the one from creation by
    // reaching the object through the getter.
    root->setWorkingDirectory(new FNPath("/music/song", kPathFolder));
    root->getWorkingDirectory()->release();
    root->getTempoMap()->setRehearsalTempo(100.0f);
    ASSERT_TRUE(root->getSignatureMap()->setSignature(0, 3, 4));
    // Gives identifier 1 to the second track and none to the first. After reading, the second must
    // still have 1 and the first, asked for the first time, gets 2, which shows that numbering
    // continues after the stored entries.
    root->getEventID(root->getTrackList()->getEvent(1));
    root->setModified();
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(root, true));
    }
    EXPECT_FALSE(root->isModified()) << "saving clears the modified state";
    MRoot* read = readRoot(stream);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getTrackList()->getEventCount(), 2);
    EXPECT_STREQ(read->getTrackList()->getEvent(1)->getName(), "Violins");
    EXPECT_EQ(read->getTempoMap()->getRehearsalTempo(), 100.0f);
    TBarPosition bar;
    ASSERT_TRUE(read->getSignatureMap()->getBarPosition(0, bar));
    EXPECT_EQ(bar.numerator, 3);
    EXPECT_EQ(read->findEventByID(1, true), read->getTrackList()->getEvent(1));
    EXPECT_EQ(read->getEventID(read->getTrackList()->getEvent(1)), 1) << "a stored identifier is kept";
    EXPECT_EQ(read->getEventID(read->getTrackList()->getEvent(0)), 2);
    EXPECT_TRUE(read->hasFlag(MRoot::kUnattached));
    read->release();
}

// A missing directory does not come back as null: the reader delivers a path whose name is empty,
// so code that handles a loaded project finds an object there.
TEST_F(RootTest, AProjectWithoutAWorkingDirectoryStaysReadable)
{
    ASSERT_EQ(root->getWorkingDirectory(), nullptr);
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(root, true));
    }
    MRoot* read = readRoot(stream);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getWorkingDirectory(), nullptr);
    EXPECT_STREQ(read->getWorkingDirectory()->getName(), "");
    read->release();
}

TEST_F(RootTest, ReadingRefusesMissingRequiredParts)
{
    // A root whose stored pool is missing: the read fails cleanly.
    struct NoPool : public StoredRoot {
        // Writes as version 5 but stops after a null in the pool's place. The working directory
        // before it is valid, so the read gets as far as the pool.
        NoPool() : StoredRoot(5) {}
        bool write(FArchive& archive) override
        {
            auto* path = new FNPath("/x", kPathFolder);
            const bool ok = MGroupEvent::write(archive) && archive.writeObject(path, true) &&
                            archive.writeObject(nullptr, true);
            path->release();
            return ok;
        }
    };
    auto* stored = new NoPool;
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(stored, true));
    }
    stored->release();
    EXPECT_EQ(readRoot(stream), nullptr);
}

// A class outside the model whose construction is seen.
int canaries = 0;
// Counts its constructions, so a test can tell whether the reader built an object even if it was
// thrown away again at once.
class Canary : public FShared {
    LUMETRA_DECLARE_CLASS(Canary, FShared)
public:
    Canary() { ++canaries; }
    CmObject* clone() const override { return new Canary; }
};

TEST_F(RootTest, ProjectReaderMakesOnlyTheModelsClasses)
{
    // Registration matters to the proof: if the class were unknown, the reader could not make it
    // in any case, and a count of zero would say nothing about the filter. The check keeps a
    // repeated run from registering it twice.
    if (!Canary::typeNames.record)
        registerClass<Canary>(FShared::classRecord(), &createDefaultInstance<Canary>);
    // A root whose pool record is of another class.
    struct Foreign : public StoredRoot {
        Foreign() : StoredRoot(5) {}
        bool write(FArchive& archive) override
        {
            auto* path = new FNPath("/x", kPathFolder);
            auto* canary = new Canary;
            const bool ok = MGroupEvent::write(archive) && archive.writeObject(path, true) &&
                            archive.writeObject(canary, true);
            path->release();
            canary->release();
            return ok;
        }
    };
    auto* stored = new Foreign;
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(stored, true));
    }
    stored->release();
    // The object made for writing has been counted as well, so the counter is reset just before
    // the read.
    canaries = 0;
    stream.rewind();
    {
        FBinaryArchive in(&stream, false);
        EXPECT_EQ(MRoot::readProject(in), nullptr);
    }
    EXPECT_EQ(canaries, 0) << "refused before anything was made";

    // Bytes whose stored object is no root make nothing either.
    FMemoryStream other;
    {
        // Here the foreign object is the outermost one in the stream, where the reader expects the
        // root itself.
        FBinaryArchive out(&other, true);
        auto* canary = new Canary;
        ASSERT_TRUE(out.writeObject(canary, true));
        canary->release();
    }
    canaries = 0;
    other.rewind();
    {
        FBinaryArchive in(&other, false);
        EXPECT_EQ(MRoot::readProject(in), nullptr);
    }
    EXPECT_EQ(canaries, 0);
}

// Several recorders may ask for the macro at once. Each begin must be matched by one end, and the
// macro enters the undo history at the last of them.
TEST_F(RootTest, RecordMacroIsRegisteredByItsLastHolder)
{
    GActionProcessor& history = *root->getActionProcessor();
    MMacroCommand* first = root->beginRecordMacro();
    MMacroCommand* second = root->beginRecordMacro();
    ASSERT_EQ(first, second) << "one macro for the whole recording";
    first->addCommand(new MInsertCommand(new TestEvent(1.0), trackNode));
    first->execute();
    root->endRecordMacro(first);
    EXPECT_EQ(history.countUndoActions(), 0) << "another holder remains";
    root->endRecordMacro(second);
    ASSERT_EQ(history.countUndoActions(), 1);
    EXPECT_STREQ(history.getUndoAction()->getDescription().text(), "Record");
    // An empty recording leaves no action; a command that is not the macro is only
    // given back.
    root->endRecordMacro(root->beginRecordMacro());
    EXPECT_EQ(history.countUndoActions(), 1);
    auto* stray = new MInsertCommand(new TestEvent(2.0), trackNode);
    // The end call gives back one reference whatever command it receives. With the extra one the
    // count goes from 2 to 1, so the command can still be examined afterwards.
    stray->retain();
    root->endRecordMacro(stray);
    EXPECT_EQ(stray->getRetainCount(), 1);
    stray->release();
    history.clear();
}

// Undo commands that refer to a deleted track must go, while unrelated ones stay, even inside the
// same macro.
TEST_F(RootTest, DeletingTracksKeepsTheOtherCommandsOfAMacro)
{
    MTrackEvent* doomed = addTrack("Doomed");
    MTrackEvent* kept = addTrack("Kept");
    // Clears the flag by hand, so that the root counts as attached here without an activation.
    root->setFlag(MRoot::kUnattached, false);
    GActionProcessor& history = *root->getActionProcessor();
    auto insertInto = [](MDataNode* node) { return new MInsertCommand(new TestEvent(1.0), node); };

    // One macro of three commands, one on the doomed track; one macro only on it; one
    // single command on it; one on the kept track.
    auto* mixed = new MMacroCommand;
    mixed->addCommand(insertInto(kept->getNode()));
    mixed->addCommand(insertInto(doomed->getNode()));
    mixed->addCommand(insertInto(kept->getNode()));
    ASSERT_TRUE(mixed->perform("Mixed", root));
    auto* only = new MMacroCommand;
    only->addCommand(insertInto(doomed->getNode()));
    only->addCommand(insertInto(doomed->getNode()));
    ASSERT_TRUE(only->perform("Only", root));
    MCommand* single = insertInto(doomed->getNode());
    ASSERT_TRUE(single->perform("Single", root));
    MCommand* other = insertInto(kept->getNode());
    ASSERT_TRUE(other->perform("Other", root));
    ASSERT_EQ(history.countUndoActions(), 4);

    // Deleting the track takes it out of the list, which held its reference; the extra one lets
    // the test look at its parent afterwards.
    doomed->retain();
    root->deleteTracks({doomed});
    EXPECT_EQ(doomed->getParentNode(), nullptr);
    EXPECT_EQ(root->getTrackList()->getEventCount(), 2);
    // Of the four actions, the macro whose commands were both on the deleted track and the single
    // command on it are gone. The mixed macro had commands on kept, deleted and kept, and goes
    // from three to two.
    EXPECT_EQ(history.countUndoActions(), 2) << "the mixed macro and the other command remain";
    EXPECT_EQ(mixed->getCommandCount(), 2);
    // The history must be switched on after the deletion, or later edits could not be undone.
    EXPECT_TRUE(history.isEnabled());
    doomed->release();
    mixed->release();
    only->release();
    single->release();
    other->release();
    history.clear();
}

TEST_F(RootTest, ContentEndFitsTheLength)
{
    struct Case {
        double length;
        double contentEnd; // of the track's last part
        double expected;
    };
    // The length grows only when it is below the content end.
    const Case cases[] = {{150.0, 200.0, 210.0}, {199.9, 200.0, 210.0}, {200.0, 200.0, 200.0}, {300.0, 200.0, 300.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        root->setLength(c.length);
        // The part starts 10 s before the wanted content end and is 10 s long, so it ends exactly
        // there: 190 + 10 = 200. When the project is too short it is set to 10 s past that end,
        // which gives 210; a length equal to the content end stays.
        MPartEvent* part = test::makePart(c.contentEnd - 10.0, 10.0);
        addTo(trackNode, part);
        root->fitLength();
        EXPECT_NEAR(root->getLength(), c.expected, 1e-9);
        root->getLock().lockWrite();
        trackNode->removeEvent(part);
        root->getLock().unlockWrite();
        // The reference given up when the part was added comes back with its removal and is
        // dropped here, so each case starts with an empty track.
        part->release();
    }
    root->setLength(50.0);
    root->fitLength();
    EXPECT_EQ(root->getLength(), 50.0) << "an empty track adds nothing";
}

// The end of a track is that of its last event in list order, not the latest end of all its
// events. Here the event from 10 s lasts until 80 s, yet the one starting at 50 s counts, with its
// end at 60 s.
TEST_F(RootTest, ContentEndTakesTheLastEventInListOrder)
{
    // The last event of the track starts at 50 s and ends at 60 s; an earlier one ends at
    // 80 s. A marker at the end of a second track contributes its start.
    addTo(trackNode, new TestEvent(10.0, 70.0));
    addTo(trackNode, new TestEvent(50.0, 10.0));
    MContext context(root);
    EXPECT_DOUBLE_EQ(MRootUpdater::getContentEnd(context), 60.0);
    MTrackEvent* markers = addTrack("Markers");
    // A point event has no extent that counts, so its length of 5 s is left out: 65 and not 70.
    // Across tracks the larger value wins, 65 over 60. The context was made before this track was
    // added and still sees it.
    addTo(markers->getNode(), new test::TestPointEvent(65.0, 5.0));
    EXPECT_DOUBLE_EQ(MRootUpdater::getContentEnd(context), 65.0);
}

// Hands over the names of the tracks it is given.
class NamingOperation : public MTrackOperation {
public:
    // Copies each name into a string, so the list stays usable when a track is renamed or removed
    // later.
    void operate(MEvent* track) override { names.push_back(track->getName()); }
    std::vector<std::string> names;
};

TEST_F(RootTest, ForEachTrackWalksNestedTracksAndPassesOverTrackListsAndLockedTracks)
{
    addTrack("A");
    // A folder: a track whose content is a track list.
    auto* inner = new MTrackList("Folder");
    auto* folder = new MTrackEvent(inner, nullptr);
    inner->release();
    folder->setName("Folder");
    root->getNode()->addEvent(folder);
    // The node is still valid after the release above, because the folder's track event holds it.
    // Adding to it puts the track one level below the root's own list.
    addTrack("Inside", inner);
    MTrackEvent* locked = addTrack("Locked", inner);
    addTrack("B");
    NamingOperation operation;
    root->forEachTrack(operation);
    std::vector<std::string> named;
    // Leaves out the fixture's track, whose name is of no interest here. Folder stays among the
    // accepted names on purpose: if the walk handed over the folder track itself, the comparison
    // would show it.
    for (const std::string& name : operation.names)
        if (name == "A" || name == "Inside" || name == "B" || name == "Folder" || name == "Locked")
            named.push_back(name);
    // The nested tracks come at the folder's place in the list, between A and B, so the walk goes
    // down into a folder before it moves on.
    EXPECT_EQ(named, (std::vector<std::string>{"A", "Inside", "Locked", "B"}));
    // The lock affects the one track that carries it; its neighbour in the same folder must still
    // be visited.
    locked->setFlag(MEvent::kPositionLocked, true);
    operation.names.clear();
    root->forEachTrack(operation);
    EXPECT_EQ(std::count(operation.names.begin(), operation.names.end(), "Locked"), 0);
    EXPECT_EQ(std::count(operation.names.begin(), operation.names.end(), "Inside"), 1);
}

}} // namespace
} // namespace lumetra
