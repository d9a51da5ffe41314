#include <gtest/gtest.h>

#include "foundation/containers/CmContainer.h"
#include "ui/windows/UWindow.h"

namespace lumetra {
namespace {

// Counts its lives, to see a parent release its children.
struct Counted : UView {
    static inline int alive = 0;
    explicit Counted(const URect& frame) : UView(frame, nullptr) { ++alive; }
    ~Counted() override { --alive; }
};

TEST(UView, ChildrenFollowTheirParentsEdgesBySizeMode)
{
    UView plain;
    EXPECT_EQ(plain.getFlags(), 0x40);
    EXPECT_EQ(plain.getFrame(), URect());
    EXPECT_EQ(plain.getChildIterator(), nullptr);
    // The size mode keeps the low eight bits and is sign-extended.
    plain.setSizeMode(int16_t(0x0C00));
    EXPECT_EQ(plain.getFlags(), 0xC40);
    plain.setSizeMode(int16_t(-1));
    EXPECT_EQ(plain.getFlags(), -1);

    struct Case {
        int16_t modes;
        URect after; // of a child at 10, 10, 20, 20 when its parent grows from 100 x 100 to 150 x 120
    };
    const Case cases[] = {
        {0, {10, 10, 20, 20}},
        {0x100 | 0x200, {10, 10, 20, 20}},
        {0x400, {60, 10, 70, 20}},
        {0x800, {10, 30, 20, 40}},
        {0x400 | 0x800, {60, 30, 70, 40}},
        {0x100 | 0x400, {10, 10, 70, 20}},
        {0x200 | 0x800, {10, 10, 20, 40}},
        {0x100 | 0x200 | 0x400 | 0x800, {10, 10, 70, 40}},
    };
    for (const Case& c : cases) {
        UView parent(URect(0, 0, 100, 100), "parent");
        EXPECT_EQ(parent.getFlags(), 0x41);
        auto* child = new UView(URect(10, 10, 20, 20), nullptr);
        child->setSizeMode(c.modes);
        ASSERT_TRUE(parent.addChild(child));
        EXPECT_EQ(child->getParent(), &parent);
        parent.setFrame(URect(5, 5, 155, 125), false);
        EXPECT_EQ(child->getFrame(), c.after) << c.modes;
    }

    // Flag 0x20 keeps the children where they are.
    UView fixed(URect(0, 0, 100, 100), nullptr);
    fixed.setSizeMode(int16_t(0x20));
    auto* child = new UView(URect(10, 10, 20, 20), nullptr);
    child->setSizeMode(0x400);
    fixed.addChild(child);
    fixed.setFrame(URect(0, 0, 200, 100), false);
    EXPECT_EQ(child->getFrame(), URect(10, 10, 20, 20));
}

TEST(UView, FramesInvalidateTheWindowAndParentsReleaseTheirChildren)
{
    {
        UWindow window(URect(100, 100, 400, 300));
        auto* panel = new Counted(URect(10, 10, 110, 60));
        auto* button = new Counted(URect(5, 5, 25, 15));
        window.addChild(panel);
        panel->addChild(button);
        EXPECT_EQ(Counted::alive, 2);

        // Moving the button invalidates where it was and where it is, in window coordinates.
        window.validate();
        button->setFrame(URect(30, 5, 50, 15), true);
        EXPECT_EQ(window.getInvalidArea(), URect(15, 15, 60, 25));
        window.validate();
        button->setFrame(URect(40, 5, 60, 15), false);
        EXPECT_TRUE(window.getInvalidArea().isEmpty());

        URect extent;
        panel->getFrameExtent(extent);
        EXPECT_EQ(extent, URect(0, 0, 100, 50));
        CmIterator* children = window.getChildIterator();
        ASSERT_NE(children, nullptr);
        EXPECT_EQ(children->next(), panel);
        EXPECT_TRUE(children->isDone());
        delete children;
    }
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
} // namespace lumetra
