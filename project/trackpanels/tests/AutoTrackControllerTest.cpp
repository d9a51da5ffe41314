// An automation lane's controller: the parameter pop-up's menu (parameters with points first,
// the candidates and items it offers at most, the removal items), the choices it posts, the
// lane switched to another parameter, hiding and removing lanes, and locking.

#include "project/trackpanels/PAutoTrackController.h"
#include "project/trackpanels/tests/InspectorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/object/FInitializer.h"
#include "model/MDeviceTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/tests/ProjectFixture.h"
#include "transport/TGTransport.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Parameter number p has the tag 100 + p - 1, so P1 is 100 and P20 is 119. The tags stay clear of
// the separator's 0 and of the negative removal tags.
constexpr int32_t kFirstTag = 100;

// A device of `count` automatable parameters "P1" .. tagged 100, 101, ...
class ParameterDevice : public PDevice {
public:
    // The name is what a track's connection refers to, and the count alone decides how long the
    // parameter list is.
    ParameterDevice(const char* name, int32_t count) : PDevice(name), count_(count) {}
    int32_t getParameterCount() override { return count_; }
    // An index outside 0 .. count - 1 gives -1, which is no parameter's tag.
    int32_t getParameterValue(int32_t index) override { return index >= 0 && index < count_ ? kFirstTag + index : -1; }
    bool getParameterName(int32_t tag, CmStr& text) override
    {
        // Tags outside the device's range are refused and leave the text untouched.
        if (tag < kFirstTag || tag >= kFirstTag + count_)
            return false;
        // Numbers in names start at 1: tag 104 becomes 104 - 100 + 1, "P5".
        text = ("P" + std::to_string(tag - kFirstTag + 1)).c_str();
        return true;
    }
    // Every parameter the device has is automatable, so none drops out of the menu for that reason
    // and the expected counts follow from the count alone.
    bool isAutomatable(int32_t tag) override { return tag >= kFirstTag && tag < kFirstTag + count_; }

private:
    int32_t count_;
};

// One menu entry as the tests compare it. Whole menus are compared as vectors, so order, titles
// and tags are checked together.
struct Item {
    std::string title;
    int32_t tag;
    bool operator==(const Item&) const = default;
};

// Lets a failed comparison print its entries readably, for instance "P5" 104.
std::ostream& operator<<(std::ostream& out, const Item& item) { return out << '"' << item.title << "\" " << item.tag; }

// Both ends are included: parameters(2, 11) is ten items, P2 with tag 101 up to P11 with tag 110.
std::vector<Item> parameters(int32_t from, int32_t to)
{
    std::vector<Item> items;
    for (int32_t p = from; p <= to; ++p)
        items.push_back({"P" + std::to_string(p), kFirstTag + p - 1});
    return items;
}

// Joins menu sections in reading order; the left side is taken by value, so the shared constants
// are not changed.
std::vector<Item> operator+(std::vector<Item> a, const std::vector<Item>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Item> kMore = {{"More...", PAutoTagListValue::kMoreTag}};
// The separator counts as an item of its own, with the tag 0, and stands in front of the removals
// when parameters precede them.
const std::vector<Item> kRemovals = {{"~-~", 0},
                                     {"Remove Parameter", PAutoTagListValue::kRemoveTag},
                                     {"Remove Unused Parameters", PAutoTagListValue::kRemoveUnusedTag}};

// Each test calls start() to get its device, track and first lane; until then owner is null and
// node() must not be used.
class AutoTrackControllerTest : public test::ProjectFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // Reset before and after each test, so that no transport state passes from one to the
        // next.
        TGTransport::resetForTesting();
        studio = new PStudio();
    }
    void TearDown() override
    {
        // The track lets go of its device before the studio is shut down, cleared and deleted.
        // owner is null when a test has already taken its track down.
        if (owner)
            owner->deactivate();
        studio->deactivate();
        studio->clear();
        delete studio;
        TGTransport::resetForTesting();
        ProjectFixture::TearDown();
    }
    // A device track over a device of `count` parameters, its automation shown with one lane
    // for the first parameter.
    MAutomationTrackEvent* start(int32_t count, const char* connectedTo = "Synth")
    {
        // The device is in the studio before the track is activated, so the connection by name can
        // find it. A connectedTo that names no device leaves the lane without one.
        studio->addDevice(new ParameterDevice("Synth", count), 0);
        PortReference connection;
        connection.initNamed(connectedTo);
        owner = new MDeviceTrackEvent(root, connection, 0);
        EXPECT_TRUE(tracks->addEvent(owner));
        EXPECT_TRUE(owner->activate());
        // addTrack leaves the new track hidden, so the lane for P1 is shown explicitly and the
        // automation is then expanded.
        MAutomationTrackEvent* first = addTrack(kFirstTag, false);
        first->setLaneShown(true);
        node()->setExpanded(true);
        return first;
    }
    MAutomationNode* node() const { return owner->getAutomation(); }
    // A track of the node for the tag, not a lane; with a point when `withPoints`.
    MAutomationTrackEvent* addTrack(int32_t tag, bool withPoints)
    {
        MAutomationTrackEvent* track = node()->createTrackEvent(tag);
        EXPECT_NE(track, nullptr);
        // Hidden explicitly, so that a test which wants a lane has to say so.
        track->setLaneShown(false);
        if (withPoints) {
            // One point is enough to make the track count as one with points, which the menu and
            // the removal of unused tracks both look at.
            EXPECT_TRUE(track->getNode()->addEvent(new MParamEvent(0.0, 0.5f, false)));
        }
        return track;
    }
    static PAutoTrackController* controllerOf(MAutomationTrackEvent* lane)
    {
        CmObject* made = lane->getController();
        // The type is checked before the cast; a lane with another controller or none gives null.
        return made && made->isA("PAutoTrackController") ? static_cast<PAutoTrackController*>(made) : nullptr;
    }
    static std::vector<Item> menuOf(MAutomationTrackEvent* lane)
    {
        auto* value = static_cast<PAutoTagListValue*>(controllerOf(lane)->getValue("selectParameter"));
        // The menu is built for the lane's present state on this call, so it has to come before
        // the items are read.
        value->prepareMenu();
        std::vector<Item> items;
        for (int32_t i = 0; i < value->getMenu()->countItems(); ++i)
            items.push_back({value->getMenu()->getItem(i)->getTitle(), value->getMenu()->getItem(i)->getTag()});
        return items;
    }
    // The item of the tag chosen in the pop-up, and the posted message delivered.
    static void choose(MAutomationTrackEvent* lane, int32_t tag)
    {
        auto* value = static_cast<PAutoTagListValue*>(controllerOf(lane)->getValue("selectParameter"));
        auto* message = new FMessage(uint32_t(1002));
        message->setInt("Tag", tag);
        // Handling the message only posts the choice; the lane changes when the messenger
        // dispatches it below. Without the dispatch the tests would look at the state from before
        // the choice.
        EXPECT_TRUE(value->handleMessage(message));
        message->release();
        FMessenger::getMessenger()->dispatch();
    }
    // The tags of the visible lanes in the node's order; hidden tracks are passed over, so the
    // result shows both which lanes there are and how they stand.
    std::vector<int32_t> laneTags() const
    {
        std::vector<int32_t> tags;
        for (int32_t i = 0; i < node()->getEventCount(); ++i)
            if (auto* lane = static_cast<MAutomationTrackEvent*>(node()->getEvent(i)); lane->isVisibleLane())
                tags.push_back(lane->getTag());
        return tags;
    }

    PStudio* studio = nullptr;
    MDeviceTrackEvent* owner = nullptr;
};

TEST_F(AutoTrackControllerTest, TheMenuOffersTenCandidatesAndFifteenItemsAtMostWithPointsFirst)
{
    struct Case {
        const char* what;
        int32_t parameters;
        std::vector<int32_t> spare;      // tracks without points, not lanes (parameter numbers)
        std::vector<int32_t> withPoints; // tracks with points, not lanes
        std::vector<Item> expected;
    };
    // The lane's own P1 is never offered, so 11 parameters leave exactly ten candidates, P2 to
    // P11, and a twelfth brings in "More...". Existing tracks come first and count towards
    // fifteen: 5 spare tracks and 10 candidates fit, while 6 leave room for only 9, so P11 falls
    // behind "More...". That entry, the separator and the removals are not counted.
    const std::vector<Case> cases = {
        {"ten candidates", 11, {}, {}, parameters(2, 11) + kRemovals},
        {"one candidate more", 12, {}, {}, parameters(2, 11) + kMore + kRemovals},
        {"thirty-one parameters", 31, {}, {}, parameters(2, 11) + kMore + kRemovals},
        {"nine candidates", 10, {}, {}, parameters(2, 10) + kRemovals},
        {"points first, beside ten candidates",
         31,
         {},
         {20},
         std::vector<Item>{{"P20 *", kFirstTag + 19}} + parameters(2, 11) + kMore + kRemovals},
        {"spare tracks before the candidates, fifteen items", 16, {12, 13, 14, 15, 16}, {},
         parameters(12, 16) + parameters(2, 11) + kRemovals},
        {"one item more than fifteen", 17, {12, 13, 14, 15, 16, 17}, {},
         parameters(12, 17) + parameters(2, 10) + kMore + kRemovals},
        {"fourteen items", 15, {12, 13, 14, 15}, {}, parameters(12, 15) + parameters(2, 11) + kRemovals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a device and a track of its own, as the parameter count is fixed when
        // the device is made.
        MAutomationTrackEvent* lane = start(c.parameters);
        for (int32_t p : c.spare)
            addTrack(kFirstTag + p - 1, false);
        for (int32_t p : c.withPoints)
            addTrack(kFirstTag + p - 1, true);
        EXPECT_EQ(menuOf(lane), c.expected);
        owner->deactivate();
        tracks->removeEvent(owner);
        // removeEvent leaves the test a reference to give up. owner is then cleared so that
        // TearDown does not touch it, and the studio is emptied so that the next case finds only
        // its own "Synth".
        owner->release();
        owner = nullptr;
        studio->clear();
    }
}

TEST_F(AutoTrackControllerTest, TheLaneInTheRowOffersNoRemovalOfItselfAndNoDeviceOffersOnlyRemovals)
{
    MAutomationTrackEvent* lane = start(3);
    lane->setLaneShown(false);
    // The lane is no longer shown as one of its own but sits in the device track's row, and its
    // menu then has no "Remove Parameter".
    lane->setTrackFlags(lane->getTrackFlags() | MAutomationTrackEvent::kInDeviceTrack);
    MAutomationTrackEvent* other = addTrack(kFirstTag + 1, false);
    other->setLaneShown(true);
    // Of three parameters only P3 is left: P1 is the row's own and P2 already has a lane.
    const std::vector<Item> rowMenu = parameters(3, 3) + std::vector<Item>{{"~-~", 0}, {"Remove Unused Parameters", -4}};
    EXPECT_EQ(menuOf(lane), rowMenu) << "neither the row's own parameter nor a lane shown";
}

TEST_F(AutoTrackControllerTest, WithoutADeviceThePopUpIsOffAndOffersOnlyTheRemovals)
{
    MAutomationTrackEvent* lane = start(3, "Nothing");
    ASSERT_EQ(lane->getDevice(), nullptr);
    // With no parameters above them the removals come without the separator.
    EXPECT_EQ(menuOf(lane), (std::vector<Item>{{"Remove Parameter", -3}, {"Remove Unused Parameters", -4}}));
    EXPECT_FALSE(controllerOf(lane)->getValue("selectParameter")->isEnabled());
    EXPECT_EQ(controllerOf(lane)->getValue("parameter"), nullptr);
}

TEST_F(AutoTrackControllerTest, ChoosingAParameterShowsItsTrackInTheLanesPlaceAndALaneShownChangesNothing)
{
    MAutomationTrackEvent* lane = start(31);
    // A height and a selection that the new track can only have by taking them over from this
    // lane.
    lane->setHeight(70);
    lane->setSelected(true);
    choose(lane, kFirstTag + 4);
    MAutomationTrackEvent* made = node()->findTrackEvent(kFirstTag + 4);
    ASSERT_NE(made, nullptr) << "made for the parameter";
    EXPECT_EQ(laneTags(), std::vector<int32_t>{kFirstTag + 4});
    EXPECT_EQ(made->getHeight(), 70);
    EXPECT_TRUE(made->isSelected());
    EXPECT_FALSE(lane->isVisibleLane());
    EXPECT_EQ(node()->findTrackEvent(kFirstTag), lane) << "the old parameter's track stays";

    // A track further down the node moves up to the lane's place.
    addTrack(kFirstTag + 8, false);
    choose(made, kFirstTag + 11);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < node()->getEventCount(); ++i)
        order.push_back(static_cast<MAutomationTrackEvent*>(node()->getEvent(i))->getTag());
    // Before the choice the order was P1, P5, P9. P12's track takes the place of P5's, which moves
    // down one and stays in the node, hidden.
    EXPECT_EQ(order, (std::vector<int32_t>{kFirstTag, kFirstTag + 11, kFirstTag + 4, kFirstTag + 8}));
    EXPECT_EQ(laneTags(), std::vector<int32_t>{kFirstTag + 11});
    MAutomationTrackEvent* shown = node()->findTrackEvent(kFirstTag + 11);

    // Another lane shown: choosing its parameter in this one's pop-up changes nothing.
    MAutomationTrackEvent* second = node()->findTrackEvent(kFirstTag + 8);
    second->setLaneShown(true);
    choose(shown, kFirstTag + 8);
    // Both lanes keep their places: a parameter that is already shown is not moved into this lane.
    EXPECT_EQ(laneTags(), (std::vector<int32_t>{kFirstTag + 11, kFirstTag + 8}));
}

TEST_F(AutoTrackControllerTest, HidingTheLastLaneHidesTheAutomationAndOneOfTwoOnlyItself)
{
    MAutomationTrackEvent* lane = start(4);
    MAutomationTrackEvent* second = addTrack(kFirstTag + 1, false);
    second->setLaneShown(true);
    PAutoTrackController* controller = controllerOf(second);
    UValue* hide = controller->getValue("hideTrack");
    // The button works as a press and a release, 1 and then 0, and the hiding waits for the
    // dispatch.
    hide->changeValue(1);
    hide->changeValue(0); // let go
    FMessenger::getMessenger()->dispatch();
    EXPECT_EQ(laneTags(), std::vector<int32_t>{kFirstTag});
    // Another lane is still visible, so the automation stays open.
    EXPECT_TRUE(node()->isExpanded());

    // The remaining lane is now the last one, so the same press has to close the whole automation.
    controllerOf(lane)->getValue("hideTrack")->changeValue(1);
    controllerOf(lane)->getValue("hideTrack")->changeValue(0);
    FMessenger::getMessenger()->dispatch();
    EXPECT_FALSE(node()->isExpanded()) << "the last lane takes the automation with it";
}

TEST_F(AutoTrackControllerTest, RemovingTheLastLaneSelectsItsTrackAndRemoveUnusedKeepsPoints)
{
    MAutomationTrackEvent* lane = start(6);
    MAutomationTrackEvent* kept = addTrack(kFirstTag + 1, true);
    addTrack(kFirstTag + 2, false);
    addTrack(kFirstTag + 3, false);
    choose(lane, PAutoTagListValue::kRemoveUnusedTag);
    // Four tracks are there before: P3 and P4 go, P2 stays for its point, and P1 stays because it
    // is shown, although it has no points.
    EXPECT_EQ(node()->getEventCount(), 2) << "the lane and the track with points";
    EXPECT_EQ(node()->findTrackEvent(kFirstTag + 1), kept);

    // Deselected first, so that the selection found at the end can only come from removing the
    // lane.
    owner->setSelected(false);
    choose(lane, PAutoTagListValue::kRemoveTag);
    EXPECT_EQ(node()->findTrackEvent(kFirstTag), nullptr);
    EXPECT_TRUE(owner->isSelected());
}

TEST_F(AutoTrackControllerTest, TheAddDialogListsEveryParameterAndShowsTheFirstChosenInTheLanesPlace)
{
    MAutomationTrackEvent* lane = start(31);
    auto* dialog = new PSelectParamDialog(lane);
    // Unlike the menu, the list has no limit and includes the lane's own parameter, so all 31 are
    // there and the last row, 30, is P31 with tag 130.
    ASSERT_EQ(dialog->getList()->getCount(), 31);
    EXPECT_EQ(dialog->getList()->getItem(30).compare("P31"), 0);
    EXPECT_EQ(dialog->getTags().back(), kFirstTag + 30);
    EXPECT_EQ(dialog->getFrame().getWidth(), 300);
    URect limits;
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits, URect(300, 300, 300, 750));
    // The lane's own parameter (shown) is passed over; P5 and P7 get tracks, P5 is shown.
    for (int32_t row : {0, 4, 6})
        dialog->getList()->selectRow(row);
    // Rows 0, 4 and 6 are the tags 100, 104 and 106. Accepting reports success at once, and the
    // dispatch follows before the lanes are examined.
    EXPECT_TRUE(dialog->accept());
    FMessenger::getMessenger()->dispatch();
    dialog->release();
    // One lane remains, since P5 replaces P1 in its place and P7's track is made without being
    // shown.
    EXPECT_EQ(laneTags(), std::vector<int32_t>{kFirstTag + 4});
    ASSERT_NE(node()->findTrackEvent(kFirstTag + 6), nullptr);
    EXPECT_FALSE(node()->findTrackEvent(kFirstTag + 6)->isVisibleLane());

    // Without a device the list is empty.
    MAutomationTrackEvent* lost = start(3, "Nothing");
    auto* empty = new PSelectParamDialog(lost);
    EXPECT_EQ(empty->getList()->getCount(), 0);
    empty->release();
}

TEST_F(AutoTrackControllerTest, TheInspectorPanelBindsTheLanesValues)
{
    // The panel's layout comes from the skin, so the skin has to be loaded before the view is
    // created.
    ASSERT_TRUE(testing::useProgramSkin());
    MAutomationTrackEvent* lane = start(4);
    PAutoTrackController* controller = controllerOf(lane);
    CmObject* made = FComponentManager::createView(lane, nullptr, PInspectorInfoView::kCategory, 0);
    // The view arrives as a general object, so the cast also proves that it is a view before its
    // controls are searched.
    auto* panel = dynamic_cast<UView*>(made);
    ASSERT_NE(panel, nullptr) << "the skin's \"AutoInspectorView\"";
    for (const char* name : {"name", "muteAutomation", "locked", "readEnable", "writeEnable", "selectParameter",
                             "hideTrack", "panels"})
        EXPECT_NE(testing::controlBoundTo(panel, controller->getValue(name)), nullptr) << name;
    // Called while the panel still exists, since it works on the view that is released next.
    controller->resetState(panel);
    panel->release();
}

TEST_F(AutoTrackControllerTest, LockingSwitchesWritingOffAndDisablesItUnlockingEnablesItOff)
{
    MAutomationTrackEvent* lane = start(2);
    PAutoTrackController* controller = controllerOf(lane);
    UValue* write = controller->getValue("writeEnable");
    ASSERT_NE(write, nullptr);
    // Writing is switched on first; otherwise the 0 after locking would prove nothing.
    write->changeValue(1);
    controller->getValue("locked")->changeValue(1);
    EXPECT_EQ(write->getValue(), 0);
    EXPECT_FALSE(write->isEnabled());
    controller->getValue("locked")->changeValue(0);
    // Unlocking gives the switch back but not its earlier 1: writing has to be turned on again by
    // hand.
    EXPECT_EQ(write->getValue(), 0);
    EXPECT_TRUE(write->isEnabled());
}

}} // namespace
} // namespace lumetra
