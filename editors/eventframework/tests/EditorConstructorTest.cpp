// The registry of editor constructors: who opens which contexts of a selection and in what
// order, preferred constructors, switchable constructors, and the lanes of a multi-part
// editor in track-list order, folders included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/timeview/MEditorConstructor.h"
#include "model/MContext.h"
#include "model/tests/ProjectFixture.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Points to the running test's opened list between SetUp and TearDown and is null otherwise.
// LetterConstructor::openEditor writes through it unchecked, so it must not run outside that span.
std::vector<std::string>* gOpened = nullptr;

// Accepts the parts whose names start with its letter and notes what it opened.
class LetterConstructor : public MEditorConstructor {
public:
    LetterConstructor(char letter, bool answer) : letter_(letter), answer_(answer) {}
    bool acceptsEvent(MEvent* event) override { return event->getName()[0] == letter_; }
    // Appends one entry per call, the letter and a colon followed by the event names in list
    // order: contexts a1 and a2 give "a:a1a2". The entry is written before the answer is returned,
    // so a constructor that answers false is logged as well.
    bool openEditor(const CmContainer& contexts, CmLinkedList&) override
    {
        std::string names(1, letter_);
        names += ":";
        for (int32_t i = 0; i < contexts.getCount(); ++i)
            names += static_cast<MEditContext*>(contexts.at(i))->getEvent()->getName();
        gOpened->push_back(names);
        return answer_;
    }

private:
    char letter_;
    bool answer_;
};

// Claims success without opening anything or leaving a trace in gOpened.
class MFolderEditorConstructor : public MEventEditorConstructor {
public:
    MFolderEditorConstructor() : MEventEditorConstructor("MFolderDataEvent") {}
    bool openEditor(const CmContainer&, CmLinkedList&) override { return true; }
};

// The factory handed to MTimeEditorConstructor in the lane test. It copies the contexts in their
// order into a list that ends with this call, so the unit has to take what it needs from it while
// it is being constructed.
GEditUnitController* makeUnit(const CmContainer& contexts)
{
    CmLinkedList list;
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        list.add(contexts.at(i));
    return new MEditUnitController(list);
}

// Gives each test a freshly reset registry and an empty context list. Tests fill the list through
// select(), hand it to the registry and then compare opened and remaining() with what they expect.
// Since handled contexts drop out of the list, made keeps a second record of them for the final
// release.
class EditorConstructorTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        MEditorConstructor::resetForTesting();
        MEditorConstructor::startup();
        gOpened = &opened;
        rootContext = new MEditContext(root);
        contexts.setOwnershipMode(CmContainer::kModeShared);
    }
    void TearDown() override
    {
        // The list is emptied before the contexts it points to are released, and rootContext goes
        // last because the track contexts were built on it.
        contexts.removeAll();
        for (MEditContext* context : made)
            context->release();
        rootContext->release();
        MEditorConstructor::resetForTesting();
        gOpened = nullptr;
        ProjectFixture::TearDown();
    }
    MEditContext* trackContext(MTrackEvent* track)
    {
        auto* context = new MEditContext(rootContext, track);
        made.push_back(context);
        return context;
    }
    // Parts named by the letters, one context each, all selected.
    void select(MTrackEvent* track, const std::vector<const char*>& names)
    {
        MEditContext* parent = trackContext(track);
        double start = 0.0;
        for (const char* name : names) {
            // start is raised before it is passed on, so the parts begin at 4, 8, 12 and so on;
            // with a length of 4 each they touch without overlapping.
            auto* context = new MEditContext(parent, addPart(track, name, start += 4.0, 4.0));
            made.push_back(context);
            contexts.add(context);
        }
    }
    // Joins the names of the contexts nobody has taken, in list order; an empty string means that
    // all were handled.
    std::string remaining() const
    {
        std::string names;
        for (int32_t i = 0; i < contexts.getCount(); ++i)
            names += static_cast<MEditContext*>(contexts.at(i))->getEvent()->getName();
        return names;
    }

    std::vector<std::string> opened;
    std::vector<MEditContext*> made;
    CmLinkedList contexts;
    MEditContext* rootContext = nullptr;
};

// In the first case a collects 2 parts and leads, b with 5 beats it and moves to the front, and c
// with 3 does not beat 5, so it is appended behind a although it has more parts than a.
TEST_F(EditorConstructorTest, TheConstructorThatCollectsMostOpensFirstAndTiesKeepRegistryOrder)
{
    struct Case {
        std::vector<const char*> parts;
        std::vector<char> registered;
        std::vector<std::string> opened;
        std::string left;
    };
    const Case cases[] = {
        // 2, 5 and 3: a new best goes to the front, the others are appended.
        {{"a1", "a2", "b1", "b2", "b3", "b4", "b5", "c1", "c2", "c3"}, {'a', 'b', 'c'},
         {"b:b1b2b3b4b5", "a:a1a2", "c:c1c2c3"}, ""},
        // Two of four each: the earlier registered one opens first.
        {{"x1", "y1", "x2", "y2"}, {'y', 'x'}, {"y:y1y2", "x:x1x2"}, ""},
        // Nobody accepts z: it stays.
        {{"a1", "z1"}, {'a'}, {"a:a1"}, "z1"},
        {{"z1"}, {'a', 'b'}, {}, "z1"},
    };
    for (const Case& c : cases) {
        // The registry is cleared without a new startup, so just the case's own constructors
        // compete. The contexts need clearing too, because a case may leave z1 behind.
        MEditorConstructor::resetForTesting();
        opened.clear();
        contexts.removeAll();
        select(addTrack("T"), c.parts);
        for (char letter : c.registered)
            MEditorConstructor::addToRegistry(new LetterConstructor(letter, letter != 'a'));
        CmLinkedList windows;
        EXPECT_FALSE(MEditorConstructor::openEditors(contexts, windows, nullptr)); // no windows made
        EXPECT_EQ(opened, c.opened) << c.parts.size();
        // Handled contexts leave the list whatever openEditor answered ('a' answers false).
        EXPECT_EQ(remaining(), c.left) << c.parts.size();
    }
}

// The registered constructor would accept both parts, but with a preferred one given it is not
// used as a fallback: nothing opens and both contexts stay in the list.
TEST_F(EditorConstructorTest, APreferredConstructorThatAcceptsNothingOpensNothing)
{
    select(addTrack("T"), {"a1", "a2"});
    MEditorConstructor::addToRegistry(new LetterConstructor('a', true));
    LetterConstructor preferred('q', true);
    CmLinkedList windows;
    EXPECT_FALSE(MEditorConstructor::openEditors(contexts, windows, &preferred));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(remaining(), "a1a2");
}

TEST_F(EditorConstructorTest, ASwitchableConstructorWorksThroughItsCurrentDefault)
{
    auto* multi = new MMultiEditorConstructor;
    auto* key = new LetterConstructor('k', true);
    auto* list = new LetterConstructor('l', true);
    auto* score = new LetterConstructor('s', true);
    multi->addConstructor(list, "Open List Editor", false); // first: default all the same
    EXPECT_EQ(multi->getDefault(), list);
    EXPECT_EQ(multi->getRegisteredDefault(), list);
    multi->addConstructor(key, "Open Key Editor", true);
    multi->addConstructor(score, nullptr, false);
    EXPECT_EQ(multi->getDefault(), key);
    EXPECT_EQ(multi->getRegisteredDefault(), key);
    EXPECT_EQ(multi->getMembers().at(0), key); // defaults go to the head
    EXPECT_EQ(multi->findByName("Open List Editor"), list);
    EXPECT_EQ(multi->findByName("Open Scores"), nullptr);
    // A member added with a null name reads back as an empty string, while nullptr is the answer
    // for a constructor that is not a member, such as stranger below.
    EXPECT_STREQ(multi->getName(score), "");
    EXPECT_STREQ(multi->getName(key), "Open Key Editor");
    // It accepts the same letter as key, which shows that members are told apart by identity and
    // not by what they accept.
    LetterConstructor stranger('k', true);
    EXPECT_EQ(multi->getName(&stranger), nullptr);
    EXPECT_FALSE(multi->setDefault(&stranger));
    EXPECT_EQ(multi->getDefault(), key);
    MEditorConstructor::addToRegistry(multi);
    // While key is the default, multi takes k1 and k2 but not l1, although its own member list
    // would accept it. This separately registered constructor picks l1 up.
    MEditorConstructor::addToRegistry(new LetterConstructor('l', true));

    select(addTrack("T"), {"k1", "l1", "k2"});
    CmLinkedList windows;
    MEditorConstructor::openEditors(contexts, windows, nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"k:k1k2", "l:l1"}));
    // Changes the current default only; the registered default remains the one that was added as
    // such.
    EXPECT_TRUE(multi->setDefault(list));
    EXPECT_EQ(multi->getRegisteredDefault(), key);
}

TEST_F(EditorConstructorTest, MultiPartLanesFollowTheTrackListThroughFolders)
{
    MEditorConstructor::addToRegistry(new MFolderEditorConstructor);
    MEditorConstructor::addToRegistry(new MTimeEditorConstructor("MPartEvent", &makeUnit, nullptr));
    MTrackEvent* first = addTrack("First");
    MTrackEvent* second = addTrack("Second");
    MTrackEvent* third = addTrack("Third");
    MTrackList* inner = nullptr;
    // Sets inner to the folder's track list, so it has to run before the tracks inside are added.
    MTrackEvent* folder = addFolder("Folder", inner);
    MTrackEvent* insideA = addTrack("InsideA", inner);
    MTrackEvent* insideB = addTrack("InsideB", inner);
    (void)folder;

    struct Case {
        std::vector<MTrackEvent*> tracks;
        std::vector<std::string> lanes;
    };
    const Case cases[] = {
        {{third, first, second}, {"Third", "First", "Second"}},
        {{first}, {"First"}},
        // Two tracks in one folder: both get their lane.
        {{insideB, third, insideA}, {"Third", "InsideB", "InsideA"}},
    };
    for (const Case& c : cases) {
        contexts.removeAll();
        // The part bears its track's name, so the event name of a unit's first context tells which
        // lane the unit stands for.
        for (MTrackEvent* track : c.tracks)
            select(track, {track->getName()});
        CmArray units(0, 10);
        // The array owns its units, so they go with it at the end of each pass.
        units.setOwnershipMode(CmContainer::kModeOwned);
        ASSERT_TRUE(MMultiPartEditorConstructor::createEditUnits(contexts, units));
        std::vector<std::string> lanes;
        for (int32_t i = 0; i < units.getCount(); ++i)
            lanes.push_back(static_cast<MEditUnitController*>(units.at(i))->getContext(0)->getEvent()->getName());
        // Walks the fixed order and picks the lanes the case contains, so the order in which a
        // case writes them does not matter: Third, First, Second becomes First, Second, Third.
        std::vector<std::string> want;
        // The units come in track-list order: First, Second, Third, then the folder's.
        for (const char* name : {"First", "Second", "Third", "InsideB", "InsideA"})
            for (const std::string& lane : c.lanes)
                if (lane == name)
                    want.push_back(lane);
        EXPECT_EQ(lanes, want);
    }

    // Without contexts there is nothing to build.
    contexts.removeAll();
    CmArray none(0, 10);
    EXPECT_FALSE(MMultiPartEditorConstructor::createEditUnits(contexts, none));
}

}} // namespace
} // namespace lumetra
