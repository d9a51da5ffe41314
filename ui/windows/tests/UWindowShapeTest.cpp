#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/containers/CmContainer.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowShape.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

const uint8_t kOtherIID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The area views of a composite, in order.
std::vector<const UView*> areasOf(const UCompositeWindowShape& shape)
{
    std::vector<const UView*> areas;
    if (CmIterator* it = shape.getFrameView()->getChildIterator()) {
        while (!it->isDone())
            areas.push_back(static_cast<const UView*>(it->next()));
        delete it;
    }
    return areas;
}

TEST(UWindowShape, IdentifiersAndCounts)
{
    const uint8_t shapeBytes[16] = {0x52, 0x6C, 0x5A, 0x2B, 0x7B, 0x75, 0x4B, 0x24,
                                    0x90, 0x95, 0xC6, 0x54, 0x7C, 0xA8, 0x97, 0x57};
    EXPECT_EQ(std::memcmp(windowShapeInterfaceID().getBytes(), shapeBytes, 16), 0);
    EXPECT_EQ(std::memcmp(UWindowShapeInterface::iidBytes, shapeBytes, 16), 0);

    auto* plain = new UWindowShape(URect(1, 2, 3, 4));
    auto* composite = new UCompositeWindowShape;
    for (UWindowShapeInterface* shape : {static_cast<UWindowShapeInterface*>(plain),
                                         static_cast<UWindowShapeInterface*>(composite)}) {
        for (const uint8_t* iid : {CmUnknownInterface::iidBytes, UWindowShapeInterface::iidBytes}) {
            void* out = nullptr;
            EXPECT_EQ(shape->queryInterface(iid, &out), 0);
            EXPECT_EQ(out, shape); // one interface for both identifiers
        }
        void* out = shape;
        EXPECT_EQ(shape->queryInterface(kOtherIID, &out), -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(shape->addRef(), 4u); // 1 + two queries + this
        EXPECT_EQ(shape->release(), 3u);
        EXPECT_EQ(shape->release(), 2u);
        EXPECT_EQ(shape->release(), 1u);
        EXPECT_EQ(shape->release(), 0u); // destroyed (the sanitizers see a double free otherwise)
    }
    // A plain shape keeps nothing of what it was made from.
    UColor colour(uint16_t(0xFFFF), 0, 0);
    UWindowShape fromBitmap(nullptr, colour);
    EXPECT_EQ(fromBitmap.getBounds(), URect(0, 0, 0, 0));
}

TEST(UWindowShape, AreaLayoutTable)
{
    struct Case {
        const char* what;
        int16_t flags;
        bool hasOffset;
        UPoint offset;
        URect placed;   // in the 100 x 100 frame view
        URect attached; // after attachToWindow with a 300 x 200 window
    };
    const Case cases[] = {
        {"right edge, offset", 0x400, true, {-10, 5}, {90, 5, 90, 5}, {290, 5, 290, 5}},
        {"bottom-right corner", 0x400 | 0x800, true, {-16, -16}, {84, 84, 84, 84}, {284, 184, 284, 184}},
        {"bottom edge", 0x800, false, {}, {0, 100, 0, 100}, {0, 200, 0, 200}},
        {"no flags, no offset", 0, false, {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"no flags, offset", 0, true, {7, 3}, {7, 3, 7, 3}, {7, 3, 7, 3}},
        {"right edge kept left", 0x400 | 0x100, true, {-10, 0}, {90, 0, 90, 0}, {90, 0, 290, 0}},
    };
    for (const Case& c : cases) {
        UCompositeWindowShape shape;
        shape.addArea(new UWindowShape, c.flags, c.hasOffset ? &c.offset : nullptr);
        std::vector<const UView*> areas = areasOf(shape);
        ASSERT_EQ(areas.size(), 1u) << c.what;
        EXPECT_EQ(areas[0]->getFrame(), c.placed) << c.what;
        EXPECT_STREQ(areas[0]->getClassName(), "UView") << c.what;

        UWindow window(URect(40, 60, 340, 260));
        shape.attachToWindow(&window);
        EXPECT_EQ(shape.getFrameView()->getFrame(), URect(0, 0, 300, 200)) << c.what;
        EXPECT_EQ(areas[0]->getFrame(), c.attached) << c.what;
        EXPECT_EQ(window.getFrame(), URect(40, 60, 340, 260)) << c.what; // the window keeps its frame
    }
}

TEST(UWindowShape, WindowsHoldOneShapeAndTellItOfResizes)
{
    auto* shape = new UCompositeWindowShape;
    shape->addArea(new UWindowShape, 0x400, nullptr);
    const UView* area = areasOf(*shape)[0];
    {
        UWindow window(URect(0, 0, 300, 200), "Mixer");
        window.setShape(shape);
        EXPECT_EQ(shape->getCount(), 2u);
        EXPECT_EQ(window.getShape(), shape);
        EXPECT_EQ(area->getFrame(), URect(300, 0, 300, 0));

        // Every size change lays the shape out again; a move does not change the size.
        window.setFrame(URect(0, 0, 500, 250), true);
        EXPECT_EQ(shape->getFrameView()->getFrame(), URect(0, 0, 500, 250));
        EXPECT_EQ(area->getFrame(), URect(500, 0, 500, 0));
        shape->windowResized(&window);
        EXPECT_EQ(area->getFrame(), URect(500, 0, 500, 0));

        // Setting the same shape again keeps one reference.
        window.setShape(shape);
        EXPECT_EQ(shape->getCount(), 2u);
        // Setting none releases it; a window without a shape ignores resizes.
        window.setShape(nullptr);
        EXPECT_EQ(window.getShape(), nullptr);
        EXPECT_EQ(shape->getCount(), 1u);
        window.setFrame(URect(0, 0, 100, 100), true);
        EXPECT_EQ(shape->getFrameView()->getFrame(), URect(0, 0, 500, 250));

        window.setShape(shape);
    }
    // The window's destructor gave its reference back.
    EXPECT_EQ(shape->getCount(), 1u);

    // A composite without areas only takes the window's extent.
    UCompositeWindowShape empty;
    UWindow small(URect(10, 10, 60, 40));
    empty.attachToWindow(&small);
    EXPECT_EQ(empty.getFrameView()->getFrame(), URect(0, 0, 50, 30));
    EXPECT_EQ(empty.getFrameView()->getChildCount(), 0);

    // A plain shape leaves the window as it was.
    UWindowShape plain;
    small.validate();
    plain.attachToWindow(&small);
    plain.windowResized(&small);
    EXPECT_EQ(small.getFrame(), URect(10, 10, 60, 40));
    EXPECT_TRUE(small.getInvalidArea().isEmpty());
    shape->release();
}

TEST(UWindowShape, TheLastReleaseFreesFrameViewAreasAndTheirShapes)
{
    // The sanitizers report any shape or view left behind.
    auto* shape = new UCompositeWindowShape;
    auto* first = new UWindowShape;
    auto* second = new UWindowShape;
    first->addRef(); // kept by the test to watch its count
    shape->addArea(first, 0x400, nullptr);
    shape->addArea(second, 0x800, nullptr);
    EXPECT_EQ(first->getCount(), 2u);
    EXPECT_EQ(shape->release(), 0u);
    EXPECT_EQ(first->getCount(), 1u); // the area view released its reference
    EXPECT_EQ(first->release(), 0u);

    // No shape, no area.
    UCompositeWindowShape composite;
    composite.addArea(nullptr, 0x400, nullptr);
    EXPECT_EQ(composite.getFrameView()->getChildCount(), 0);
}

}} // namespace
} // namespace lumetra
