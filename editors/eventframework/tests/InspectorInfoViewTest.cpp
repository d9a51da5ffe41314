// The inspector keeps the open sections of its rack per inspected class.

#include <gtest/gtest.h>

#include "editors/eventframework/PInspectorInfoView.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/misc/FComponentManager.h"
#include "model/MListNode.h"
#include "model/tests/TestEvents.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/URowColumn.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// An inspector: a view whose first child is a rack of three sections.
CmObject* makeInspector(CmObject*, CmObject*)
{
    // Ignores both arguments, so every inspected object gets the same shape and just the class
    // name decides which sections open.
    auto* view = new UView(URect(0, 0, 100, 300), "Inspector");
    auto* rack = new URackView(URect(0, 0, 100, 300));
    for (int32_t i = 0; i < 3; ++i) {
        auto* section = new UExpandableView(URect(0, 0, 100, 16), 0, "Section", nullptr, nullptr, UPoint(-1, -1));
        section->setContent(new UView(URect(0, 0, 100, 40), "Content"));
        rack->addChild(section);
    }
    view->addChild(rack);
    return view;
}

// The helpers turn the rack's expansion states into a number with bit i for section i, so 0x1 is
// the first section alone and 0x6 the second and third.
class InspectorInfoViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        // Once per run: other tests' components stay registered beside these.
        static const bool registered = [] {
            FComponentManager::registerViewComponent("TestEvent", PInspectorInfoView::kCategory, "Event",
                                                     &makeInspector);
            FComponentManager::registerViewComponent("MListNode", PInspectorInfoView::kCategory, "Node",
                                                     &makeInspector);
            return true;
        }();
        (void)registered;
    }
    static URackView* rack(PInspectorInfoView& view)
    {
        // Relies on the rack being the first child, as makeInspector adds it. It needs an
        // inspector to be shown and is fetched anew each time, since setObject may have replaced
        // it.
        std::vector<UView*> children;
        view.getInspector()->getChildren(children);
        return static_cast<URackView*>(children.front());
    }
    static uint32_t open(PInspectorInfoView& view)
    {
        CmBitSet states(32);
        rack(view)->getExpansionStates(states);
        uint32_t bits = 0;
        for (int32_t i = 0; i < 3; ++i)
            bits |= states.test(i) ? 1u << i : 0u;
        return bits;
    }
    static void setOpen(PInspectorInfoView& view, uint32_t bits)
    {
        CmBitSet states(32);
        for (int32_t i = 0; i < 3; ++i)
            if (bits & (1u << i))
                states.set(i);
        // Sets the whole state and does not add to it: 0x4 after 0x1 closes the first section and
        // opens the third.
        rack(view)->setExpansionStates(states);
    }
};

TEST_F(InspectorInfoViewTest, SectionsAreKeptPerClassAndSavedOnDestruction)
{
    auto* store = new FAttributes();
    auto* first = new test::TestEvent(0.0, 1.0);
    auto* second = new test::TestEvent(2.0, 1.0);
    auto* node = new MListNode("Node");
    {
        // The inner block ends the view's life before the second view is made, so that its
        // destructor writes to the store.
        PInspectorInfoView view(URect(0, 0, 100, 300), store);
        view.setObject(first);
        ASSERT_NE(view.getInspector(), nullptr);
        EXPECT_EQ(open(view), 0x1u); // a class never inspected: the first section
        setOpen(view, 0x6);
        view.setObject(second); // same class: what the user opened stays
        EXPECT_EQ(open(view), 0x6u);
        // Leaving TestEvent stores 0x6 under that class. MListNode has no entry yet and starts
        // with its first section.
        view.setObject(node); // another class
        EXPECT_EQ(open(view), 0x1u);
        setOpen(view, 0x4);
        view.setObject(first);
        EXPECT_EQ(open(view), 0x6u);
        // No switch follows this change, so it can reach the store only through the destructor.
        // Without that save the next view would open 0x6, the state read back just before.
        setOpen(view, 0x2);
    } // the last switch is saved here
    PInspectorInfoView again(URect(0, 0, 100, 300), store);
    again.setObject(second);
    EXPECT_EQ(open(again), 0x2u);
    again.setObject(node);
    EXPECT_EQ(open(again), 0x4u);
    // This view is destroyed after the releases below, so it is emptied while the objects still
    // exist.
    again.setObject(nullptr);
    EXPECT_EQ(again.getInspector(), nullptr);
    store->release();
    first->release();
    second->release();
    node->release();
}

TEST_F(InspectorInfoViewTest, WithoutAStoreTheFirstSectionAlwaysOpens)
{
    auto* first = new test::TestEvent(0.0, 1.0);
    auto* second = new test::TestEvent(2.0, 1.0);
    PInspectorInfoView view(URect(0, 0, 100, 300), nullptr);
    view.setObject(first);
    setOpen(view, 0x6);
    view.setObject(second);
    // With a store the same class kept 0x6; without one even a second object of the same class
    // goes back to the first section.
    EXPECT_EQ(open(view), 0x1u);
    // A store given later applies to the rack shown.
    auto* store = new FAttributes();
    // Section 2 alone, which differs both from the default 0x1 and from the 0x6 set by hand, so
    // 0x4 can come only from the store.
    CmBitSet kept(32);
    kept.set(2);
    // Entries are stored under the class name, the same name the component is registered with.
    store->storeMember("TestEvent", &kept);
    view.setSectionStore(store);
    EXPECT_EQ(open(view), 0x4u);
    view.setObject(nullptr);
    store->release();
    first->release();
    second->release();
}

TEST_F(InspectorInfoViewTest, AClassWithoutAnInspectorShowsNothing)
{
    // Any class without a registered inspector will do here; the bits themselves are not used.
    auto* other = new CmBitSet(4);
    PInspectorInfoView view(URect(0, 0, 100, 300), nullptr);
    // The object is accepted and remembered even though there is no view for it.
    EXPECT_TRUE(view.setObject(other));
    EXPECT_EQ(view.getInspector(), nullptr);
    EXPECT_EQ(view.getObject(), other);
    // The view lives longer than the object's last reference here, so it lets go of it first.
    view.setObject(nullptr);
    other->release();
}

}} // namespace
} // namespace lumetra
