#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::describe;
using testing::TestWindow;

// Counts its lives and what it is told.
struct Probe : UView {
    static inline int alive = 0;
    std::vector<std::string> log;
    explicit Probe(const URect& frame, const char* name = nullptr) : UView(frame, name) { ++alive; }
    ~Probe() override { --alive; }
    void onResized(const URect& oldBounds) override
    {
        log.push_back("resized " + describe(oldBounds));
        UView::onResized(oldBounds);
    }
    void onMoved() override
    {
        log.push_back("moved");
        UView::onMoved();
    }
    void onAttached(UView* parent) override
    {
        log.push_back("attached");
        UView::onAttached(parent);
    }
    void onDetached(UView* parent) override
    {
        log.push_back("detached");
        UView::onDetached(parent);
    }
};

// A view with a border of two pixels around its client area.
struct Framed : UView {
    explicit Framed(const URect& frame) : UView(frame, nullptr) { updateBounds(); }
    void updateBounds() override { bounds_ = URect(2, 2, frame_.getWidth() - 2, frame_.getHeight() - 2); }
};

// Records what it draws, in local and frame coordinates.
struct Painter : UView {
    std::vector<std::string>* log;
    Painter(const URect& frame, const char* name, std::vector<std::string>* into) : UView(frame, name), log(into) {}
    bool drawBackground(const URect& area) override
    {
        log->push_back(std::string(getName().text()) + " background " + describe(area));
        return true;
    }
    void draw(const URect& area) override
    {
        log->push_back(std::string(getName().text()) + " draw " + describe(area));
        UDrawPort port(this);
        port.fillRect(URect(0, 0, 1, 1));
        UView::draw(area);
    }
};

// Sets the whole flag word, to start the size-mode cases from any flags.
struct RawFlags : UView {
    void setFlags(uint32_t flags) { flags_ = flags; }
};

TEST(UView, ConstructionFlagsAndRegistration)
{
    UView plain;
    EXPECT_EQ(plain.getFlags(), 0x40u);
    EXPECT_EQ(plain.getFrame(), URect());
    EXPECT_EQ(plain.getChildIterator(), nullptr);
    EXPECT_TRUE(plain.isUpdateDeferred());
    EXPECT_FALSE(plain.isShown());
    EXPECT_EQ(plain.getWindow(), nullptr);
    EXPECT_FALSE(plain.addChild(nullptr));
    EXPECT_FALSE(plain.removeChild(&plain));

    UView framed(URect(10, 20, 110, 70), "named");
    EXPECT_EQ(framed.getFlags(), 0x41u);
    EXPECT_EQ(framed.getBounds(), URect(0, 0, 100, 50));
    EXPECT_EQ(framed.getWidth(), 100);
    EXPECT_EQ(framed.getHeight(), 50);
    EXPECT_STREQ(framed.getName().text(), "named");

    // The size mode keeps the low eight bits and replaces the rest, sign-extended.
    struct Mode {
        uint32_t before;
        int16_t mode;
        uint32_t after;
    };
    const Mode modes[] = {
        {0x40, 0x0C00, 0xC40},         {0x40FF, 0x0500, 0x05FF}, // kFlagged goes
        {0x41, -1, 0xFFFFFFFFu},       {0x4041, 0, 0x41},
        {0x41, int16_t(0x8000), 0xFFFF8041u},
    };
    for (const Mode& m : modes) {
        RawFlags view;
        view.setFlags(m.before);
        view.setSizeMode(m.mode);
        EXPECT_EQ(view.getFlags(), m.after) << std::hex << m.before << " " << m.mode;
        EXPECT_EQ(view.getSizeMode(), m.after & 0xF00);
    }

    for (const char* name : {"UView", "USubView"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
    USubView record;
    record.rect = URect(1, 2, 3, 4);
    record.value = 9;
    std::unique_ptr<CmObject> copy(record.clone());
    EXPECT_EQ(static_cast<USubView*>(copy.get())->rect, URect(1, 2, 3, 4));
    EXPECT_EQ(static_cast<USubView*>(copy.get())->value, 9);
}

TEST(UView, TreeOrderAndHits)
{
    TestWindow window(URect(100, 100, 400, 300));
    auto* back = new UView(URect(10, 10, 110, 110), "back");
    auto* front = new UView(URect(60, 60, 160, 160), "front");
    auto* inner = new UView(URect(5, 5, 25, 25), "inner");
    auto* hidden = new UView(URect(0, 0, 300, 200), "hidden");
    hidden->hide();
    window.addChild(hidden);
    window.addChild(back);
    window.addChild(front);
    front->addChild(inner);

    EXPECT_EQ(window.getFirstChild(), hidden);
    EXPECT_EQ(window.getLastChild(), front);
    EXPECT_EQ(window.getChildAfter(back), front);
    EXPECT_EQ(window.getChildAfter(front), nullptr);
    EXPECT_EQ(window.getChildAfter(inner), nullptr);
    EXPECT_TRUE(window.isAncestorOf(inner));
    EXPECT_FALSE(back->isAncestorOf(inner));
    EXPECT_EQ(inner->getAncestorOfType("UView"), front);
    EXPECT_EQ(inner->getAncestorOfType("TestWindow"), nullptr); // exact class names only
    EXPECT_EQ(inner->getWindow(), &window);

    struct Hit {
        UPoint at;
        bool deep;
        UView* expected;
    };
    const Hit hits[] = {
        {{5, 5}, false, &window}, // only the hidden view lies there
        {{20, 20}, false, back},  {{80, 80}, false, front},  // the overlap goes to the front
        {{66, 66}, false, front}, {{66, 66}, true, inner},
        {{90, 90}, true, front},  {{159, 159}, false, front}, {{160, 160}, false, &window},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(window.findViewAt(h.at, h.deep), h.expected) << h.at.x << "," << h.at.y << " " << h.deep;

    // Bringing a child to the front reorders the hits; a stranger is ignored.
    EXPECT_TRUE(window.bringChildToFront(back));
    EXPECT_EQ(window.findViewAt(UPoint(80, 80), false), back);
    UView stranger;
    EXPECT_TRUE(window.bringChildToFront(&stranger));
    EXPECT_EQ(window.getLastChild(), back);

    CmLinkedList found;
    window.collectViews("UView", found);
    ASSERT_EQ(found.getCount(), 4);
    EXPECT_EQ(found.at(0), hidden);
    EXPECT_EQ(found.at(1), front);
    EXPECT_EQ(found.at(2), inner); // pre-order: a child before its own descendants
    EXPECT_EQ(found.at(3), back);

    // A view lives in one child list and the tree has no cycles.
    EXPECT_FALSE(back->addChild(inner));
    EXPECT_FALSE(inner->addChild(inner));
    EXPECT_FALSE(inner->addChild(front));
    EXPECT_FALSE(inner->addChild(&window));
    EXPECT_EQ(inner->getParent(), front);
    EXPECT_EQ(back->getChildCount(), 0);

    // The child leaves with its reference; the caller releases it.
    EXPECT_TRUE(window.removeChild(front));
    EXPECT_EQ(front->getParent(), nullptr);
    EXPECT_FALSE(window.removeChild(front));
    front->release();
}

TEST(UView, PrintedDescriptions)
{
    UView leaf(URect(0, 0, 5, 5), "leaf");
    leaf.setHilite(true);
    leaf.setWantsFocus(true);
    std::ostringstream one;
    leaf.printOn(one);
    EXPECT_EQ(one.str(), "UView - leaf Visible Hilited WantFocus ");

    UView parent(URect(0, 0, 50, 50), "parent");
    parent.addChild(new UView(URect(0, 0, 5, 5), "a"));
    auto* b = new UView;
    b->setName("b");
    parent.addChild(b);
    std::ostringstream tree;
    parent.printOn(tree);
    EXPECT_EQ(tree.str(), "UView - parent Visible \nCmLinkedList contains -\nUView - a Visible UView - b ");
}

TEST(UView, SetFrameInvalidatesOnlyWhatChanged)
{
    struct Case {
        const char* what;
        bool border;
        URect from, to;
        std::vector<std::string> strips; // in the parent, in order
    };
    const Case cases[] = {
        // Growing by 10 to the right and 5 down: a strip along each new edge, one pixel
        // into the old frame.
        {"grow", false, {10, 10, 110, 60}, {10, 10, 120, 65}, {"109,10,120,65", "10,59,110,65"}},
        {"shrink", false, {10, 10, 110, 60}, {10, 10, 100, 50}, {"99,10,110,60", "10,49,100,60"}},
        {"wider, lower", false, {10, 10, 110, 60}, {10, 10, 120, 50}, {"109,10,120,50", "10,49,110,60"}},
        {"narrower, taller", false, {10, 10, 110, 60}, {10, 10, 100, 70}, {"99,10,110,60", "10,59,100,70"}},
        {"width only", false, {10, 10, 110, 60}, {10, 10, 130, 60}, {"109,10,130,60"}},
        // With a border of 2, the strips reach over the old border into the client area.
        {"grow framed", true, {10, 10, 110, 60}, {10, 10, 120, 65}, {"107,10,120,65", "10,57,110,65"}},
        // A move invalidates where the view was and where it is.
        {"move", false, {10, 10, 110, 60}, {20, 10, 120, 60}, {"10,10,110,60", "20,10,120,60"}},
    };
    for (const Case& c : cases) {
        struct Catcher : UView {
            std::vector<std::string> seen;
            Catcher() : UView(URect(0, 0, 500, 500), nullptr) {}
            bool invalidate(const URect& area) override
            {
                seen.push_back(describe(area));
                return true;
            }
        } parent;
        UView* child = c.border ? static_cast<UView*>(new Framed(c.from)) : new UView(c.from, nullptr);
        parent.addChild(child);
        parent.seen.clear();
        child->setFrame(c.to, true);
        EXPECT_EQ(parent.seen, c.strips) << c.what;
        EXPECT_EQ(child->getFrame(), c.to) << c.what;
        parent.seen.clear();
        child->setFrame(c.from, false);
        EXPECT_TRUE(parent.seen.empty()) << c.what;
    }

    // The same frame tells nothing; a pure move reports a resize with the same bounds.
    Probe probe(URect(0, 0, 40, 30));
    probe.setFrame(URect(0, 0, 40, 30), true);
    EXPECT_TRUE(probe.log.empty());
    probe.setFrame(URect(5, 5, 45, 35), true);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"resized 0,0,40,30", "moved"}));
    probe.log.clear();
    probe.setFrame(URect(5, 5, 50, 35), true);
    EXPECT_EQ(probe.log, (std::vector<std::string>{"resized 0,0,40,30"}));
}

TEST(UView, ChildrenFollowTheirParentsEdgesBySizeMode)
{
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
        for (bool noChildResize : {false, true}) {
            UView parent(URect(0, 0, 100, 100), "parent");
            parent.setNoChildResize(noChildResize);
            auto* child = new UView(URect(10, 10, 20, 20), nullptr);
            child->setSizeMode(c.modes);
            ASSERT_TRUE(parent.addChild(child));
            EXPECT_EQ(child->getParent(), &parent);
            parent.setFrame(URect(5, 5, 155, 125), false);
            EXPECT_EQ(child->getFrame(), noChildResize ? URect(10, 10, 20, 20) : c.after) << c.modes;
        }
    }

    // A child that keeps its frame hears onResized only with kResizeNotify.
    UView parent(URect(0, 0, 100, 100), nullptr);
    auto* notified = new Probe(URect(0, 0, 10, 10));
    auto* quiet = new Probe(URect(0, 0, 10, 10));
    quiet->setResizeNotify(false);
    quiet->setSizeMode(0x100);
    parent.addChild(notified);
    parent.addChild(quiet);
    parent.setFrame(URect(0, 0, 200, 100), false);
    EXPECT_EQ(notified->log, (std::vector<std::string>{"resized 0,0,10,10"}));
    EXPECT_TRUE(quiet->log.empty());
}

TEST(UView, SizeToChildren)
{
    struct Case {
        int32_t mx, my;
        bool border;
        URect after;
    };
    const Case cases[] = {
        {-1, 8, false, {10, 10, 110, 78}}, // only the height: 8 below the lowest child
        {4, -1, false, {10, 10, 74, 110}},
        {0, 0, false, {10, 10, 70, 70}},
        {-1, -1, false, {10, 10, 110, 110}},
        {4, 8, true, {10, 10, 78, 82}}, // the border stays
    };
    for (const Case& c : cases) {
        UView parent(URect(0, 0, 500, 500), nullptr);
        UView* view = c.border ? static_cast<UView*>(new Framed(URect(10, 10, 110, 110)))
                               : new UView(URect(10, 10, 110, 110), nullptr);
        parent.addChild(view);
        view->addChild(new UView(URect(5, 5, 30, 60), nullptr));
        view->addChild(new UView(URect(20, 0, 60, 40), nullptr));
        view->sizeToChildren(c.mx, c.my);
        EXPECT_EQ(view->getFrame(), c.after) << c.mx << "," << c.my << " " << c.border;
    }
    UView empty(URect(0, 0, 10, 10), nullptr);
    empty.sizeToChildren(5, 5);
    EXPECT_EQ(empty.getFrame(), URect(0, 0, 10, 10));
    // Children with negative edges: the union starts inverted, so they count as they are.
    UView root(URect(0, 0, 10, 10), nullptr);
    root.addChild(new UView(URect(-50, -50, -20, -30), nullptr));
    root.sizeToChildren(0, 0);
    EXPECT_EQ(root.getFrame(), URect(0, 0, -20, -30));
}

TEST(UView, EdgeBarsPushTheirNeighboursAndGiveTheRoomBack)
{
    // A container with a header, an area stretched between top and bottom and a status
    // line at the bottom of the area.
    UView container(URect(0, 0, 100, 300), nullptr);
    auto* header = new UView(URect(0, 0, 100, 40), "header");
    auto* area = new UView(URect(0, 40, 100, 300), "area");
    area->setSizeMode(0x100 | 0x200 | 0x400 | 0x800);
    auto* status = new UView(URect(0, 250, 100, 280), "status");
    container.addChild(header);
    container.addChild(area);
    container.addChild(status);

    auto* bar = new UView(URect(0, 280, 100, 300), "bar");
    ASSERT_TRUE(container.insertChildShifting(bar, 2, UView::kShiftVertical));
    EXPECT_EQ(container.getLastChild(), bar);
    EXPECT_EQ(area->getFrame(), URect(0, 40, 100, 278));    // shrunk by 22
    EXPECT_EQ(status->getFrame(), URect(0, 228, 100, 258)); // moved up by 22
    EXPECT_EQ(header->getFrame(), URect(0, 0, 100, 40));    // beyond the stretched area

    ASSERT_TRUE(container.removeChildShifting(bar, 0, UView::kShiftVertical));
    EXPECT_EQ(bar->getParent(), nullptr);
    EXPECT_EQ(area->getFrame(), URect(0, 40, 100, 300));
    EXPECT_EQ(status->getFrame(), URect(0, 250, 100, 280));
    EXPECT_EQ(header->getFrame(), URect(0, 0, 100, 40));
    bar->release();

    // Horizontally, pushing towards the right: a side bar at the left edge.
    struct Case {
        int32_t direction;
        URect bar;
        URect neighbourAfter;
    };
    const Case cases[] = {
        {UView::kShiftTowardsEnd, {0, 0, 30, 300}, {35, 0, 135, 300}},
        {0, {70, 0, 100, 300}, {-35, 0, 65, 300}},
        {UView::kShiftVertical | UView::kShiftTowardsEnd, {0, 0, 100, 30}, {0, 35, 100, 335}},
    };
    for (const Case& c : cases) {
        UView box(URect(0, 0, 100, 300), nullptr);
        auto* neighbour = new UView(URect(0, 0, 100, 300), nullptr);
        box.addChild(neighbour);
        auto* side = new UView(c.bar, nullptr);
        box.insertChildShifting(side, 5, c.direction);
        EXPECT_EQ(neighbour->getFrame(), c.neighbourAfter) << c.direction;
        box.removeChildShifting(side, 99, c.direction);
        EXPECT_EQ(neighbour->getFrame(), URect(0, 0, 100, 300)) << c.direction;
        side->release();
    }

    // Without overlap the bar is only added.
    UView box(URect(0, 0, 100, 300), nullptr);
    auto* top = new UView(URect(0, 0, 100, 100), nullptr);
    box.addChild(top);
    auto* below = new UView(URect(0, 200, 100, 220), nullptr);
    box.insertChildShifting(below, 2, UView::kShiftVertical);
    EXPECT_EQ(top->getFrame(), URect(0, 0, 100, 100));
    EXPECT_EQ(box.getChildCount(), 2);
}

TEST(UView, VisibleRectsAndCoordinates)
{
    TestWindow window(URect(100, 50, 400, 250)); // 300 x 200 on screen at 100, 50
    auto* panel = new Framed(URect(10, 10, 110, 60)); // client 2..98 x 2..48
    auto* child = new UView(URect(80, 30, 130, 80), nullptr);
    window.addChild(panel);
    panel->addChild(child);

    URect visible;
    ASSERT_TRUE(child->getVisibleRect(visible));
    EXPECT_EQ(visible, URect(0, 0, 16, 16)); // clipped by the panel's client area
    ASSERT_TRUE(child->getVisibleFrameRect(visible));
    EXPECT_EQ(visible, URect(0, 0, 16, 16));
    ASSERT_TRUE(panel->getVisibleFrameRect(visible));
    EXPECT_EQ(visible, URect(0, 0, 100, 50));
    ASSERT_TRUE(panel->getVisibleRect(visible));
    EXPECT_EQ(visible, URect(0, 0, 96, 46));

    child->setFrame(URect(200, 200, 220, 220), false); // outside the panel's client area
    EXPECT_FALSE(child->getVisibleRect(visible));
    child->setFrame(URect(80, 30, 130, 80), false);

    UPoint offset;
    child->getWindowOffset(offset);
    EXPECT_EQ(offset, UPoint(92, 42)); // 10 + 2 + 80, 10 + 2 + 30
    struct Conversion {
        const char* what;
        UPoint& (UView::*convert)(UPoint&) const;
        UPoint from, to;
    };
    const Conversion conversions[] = {
        {"localToParent", &UView::localToParent, {1, 1}, {81, 31}},
        {"parentToLocal", &UView::parentToLocal, {81, 31}, {1, 1}},
        {"parentToFrame", &UView::parentToFrame, {81, 31}, {1, 1}},
        {"localToWindow", &UView::localToWindow, {1, 1}, {93, 43}},
        {"windowToLocal", &UView::windowToLocal, {93, 43}, {1, 1}},
        {"localToGlobal", &UView::localToGlobal, {1, 1}, {193, 93}},
        {"globalToLocal", &UView::globalToLocal, {193, 93}, {1, 1}},
    };
    for (const Conversion& c : conversions) {
        UPoint p = c.from;
        EXPECT_EQ((child->*c.convert)(p), c.to) << c.what;
    }
    const Conversion framed[] = {
        {"frameToWindow", &UView::frameToWindow, {0, 0}, {10, 10}},
        {"windowToFrame", &UView::windowToFrame, {10, 10}, {0, 0}},
        {"frameToGlobal", &UView::frameToGlobal, {0, 0}, {110, 60}},
        {"globalToFrame", &UView::globalToFrame, {110, 60}, {0, 0}},
        {"localToWindow", &UView::localToWindow, {0, 0}, {12, 12}},
    };
    for (const Conversion& c : framed) {
        UPoint p = c.from;
        EXPECT_EQ((panel->*c.convert)(p), c.to) << c.what;
    }
    EXPECT_TRUE(child->containsPoint(UPoint(0, 0)));
    EXPECT_TRUE(child->containsPoint(UPoint(49, 49)));
    EXPECT_FALSE(child->containsPoint(UPoint(50, 49)));
    EXPECT_FALSE(child->containsPoint(UPoint(-1, 0)));

    // The device comes from the window, with the view's origin on it.
    UPoint onDevice;
    UDrawDevice* device = child->getDrawDevice(onDevice);
    EXPECT_EQ(device, window.device);
    EXPECT_EQ(onDevice, UPoint(92, 42));
    device->release();
    // A view of its own device answers it with the offset unchanged.
    auto* own = new testing::RecordingDevice;
    child->setDrawDevice(own);
    own->release();
    onDevice = UPoint(3, 4);
    device = child->getDrawDevice(onDevice);
    EXPECT_EQ(device, own);
    EXPECT_EQ(onDevice, UPoint(3, 4));
    device->release();
    UView loose;
    EXPECT_EQ(loose.getDrawDevice(onDevice), nullptr);
}

TEST(UView, ShowingHidingAndAttaching)
{
    TestWindow window(URect(0, 0, 300, 200));
    auto* panel = new Probe(URect(10, 10, 110, 60));
    auto* inner = new Probe(URect(5, 5, 15, 15));
    panel->addChild(inner);
    window.validate();
    window.addChild(panel);
    // A shown window attaches the child (shown descendants too) and invalidates its frame.
    EXPECT_EQ(panel->log, std::vector<std::string>{"attached"});
    EXPECT_EQ(inner->log, std::vector<std::string>{"attached"});
    EXPECT_EQ(window.getInvalidArea(), URect(10, 10, 110, 60));
    panel->log.clear();
    inner->log.clear();

    // A view outside a shown window neither attaches nor invalidates.
    UView offline(URect(0, 0, 50, 50), nullptr);
    auto* quiet = new Probe(URect(0, 0, 5, 5));
    offline.addChild(quiet);
    EXPECT_TRUE(quiet->log.empty());

    // Invalidation reaches the window clipped to what can be seen, in window coordinates.
    window.validate();
    EXPECT_TRUE(inner->invalidate(URect(-5, -5, 100, 100)));
    EXPECT_EQ(window.getInvalidArea(), URect(15, 15, 25, 25));
    EXPECT_FALSE(quiet->invalidate(URect(0, 0, 5, 5)));

    // isInWindow needs a native window: the test window has none, so show and hide do not
    // attach; they invalidate the frame in the parent.
    window.validate();
    EXPECT_TRUE(inner->hide());
    EXPECT_FALSE(inner->isShown());
    EXPECT_EQ(window.getInvalidArea(), URect(15, 15, 25, 25));
    window.validate();
    EXPECT_TRUE(inner->hide());
    EXPECT_TRUE(window.getInvalidArea().isEmpty());
    EXPECT_TRUE(inner->show());
    EXPECT_TRUE(inner->isShown());
    EXPECT_EQ(window.getInvalidArea(), URect(15, 15, 25, 25));
    window.validate();
    EXPECT_TRUE(inner->show());
    EXPECT_TRUE(window.getInvalidArea().isEmpty());

    // Removing from a shown window detaches and invalidates.
    EXPECT_TRUE(window.removeChild(panel));
    EXPECT_EQ(panel->log, std::vector<std::string>{"detached"});
    EXPECT_EQ(window.getInvalidArea(), URect(10, 10, 110, 60));
    panel->release();
    EXPECT_EQ(Probe::alive, 1); // the one inside `offline`
}

TEST(UView, DrawingGoesThroughPortsAndDeferralInvalidates)
{
    TestWindow window(URect(0, 0, 300, 200));
    std::vector<std::string> log;
    auto* panel = new Painter(URect(100, 50, 200, 150), "panel", &log);
    auto* a = new Painter(URect(0, 0, 40, 40), "a", &log);
    auto* b = new Painter(URect(30, 30, 90, 90), "b", &log);
    auto* far = new Painter(URect(95, 95, 100, 100), "far", &log);
    auto* hidden = new Painter(URect(0, 0, 100, 100), "hidden", &log);
    hidden->hide();
    window.addChild(panel);
    panel->addChild(a);
    panel->addChild(b);
    panel->addChild(far);
    panel->addChild(hidden);

    window.setUpdateDeferred(false);
    window.device->calls.clear();
    EXPECT_TRUE(panel->update(URect(0, 0, 60, 60)));
    // Erased and drawn at once, children back to front, each with its part of the area.
    EXPECT_EQ(log, (std::vector<std::string>{"panel draw 0,0,60,60", "a background 0,0,40,40", "a draw 0,0,40,40",
                                             "b background 0,0,30,30", "b draw 0,0,30,30"}));
    // Everything it draws is held to the area (100,50 to 160,110 on the device): b, which
    // reaches past it, does not paint over what lies beyond.
    const std::vector<std::string> expected = {
        "setClipRect 100,50,200,150", "setClipRect 100,50,160,110", // the panel's port, held to the area
        "setBrush", "fillRect 100,50,160,110",                      // erased with the window's brush
        "setClipRect 100,50,160,110", "fillRect 100,50,101,51",     // the panel draws
        "setClipRect 100,50,160,110",                               // the panel's port for its children
        "setClipRect 100,50,140,90",  "fillRect 100,50,101,51", "setClipRect 100,50,160,110", // a
        "setClipRect 130,80,160,110", "fillRect 130,80,131,81", "setClipRect 100,50,160,110", // b
        "setClipRect 100,50,160,110", "setClipRect 100,50,160,110", // the children's port, then the panel's
        "setClipRect -30000,-30000,30000,30000"};                   // the update's port
    EXPECT_EQ(window.device->calls, expected);

    // Deferred: only invalidated.
    log.clear();
    window.device->calls.clear();
    window.setUpdateDeferred(true);
    window.validate();
    EXPECT_TRUE(panel->update(URect(0, 0, 60, 60)));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(window.device->calls.empty());
    EXPECT_EQ(window.getInvalidArea(), URect(100, 50, 160, 110));
    // A view that is not shown does nothing.
    EXPECT_FALSE(hidden->update(URect(0, 0, 10, 10)));

    // A port clips every clip to the view's visible part and restores the device's clip.
    window.setUpdateDeferred(false);
    {
        UDrawPort port(b);
        EXPECT_EQ(port.getOrigin(), UPoint(130, 80));
        port.setClipRect(URect(-100, -100, 1000, 1000));
        URect clip;
        port.getClipRect(clip);
        EXPECT_EQ(clip, URect(0, 0, 60, 60));
        int32_t lines[4] = {0, 0, 10, 5};
        port.drawLines(lines, 4);
        EXPECT_EQ(lines[2], 140);
        UPolygon polygon;
        polygon.moveTo(UPoint(1, 2));
        polygon.lineTo(UPoint(5, 5));
        port.fillPolygon(polygon);
        EXPECT_EQ(window.device->calls.back(), "fillPolygon 131,82");
        EXPECT_EQ(polygon.getPoint(0), UPoint(1, 2)); // the caller's points stay
        port.focus();
        port.focus();
        EXPECT_EQ(port.getOrigin(), UPoint(130, 80)); // no border: frame = local
        port.updateOrigin();
        EXPECT_EQ(port.getTextWidth("x"), 7);
    }
    EXPECT_EQ(window.device->clip, URect(-30000, -30000, 30000, 30000));
    {
        auto* framed = new Framed(URect(10, 10, 60, 60));
        window.addChild(framed);
        UDrawPort port(framed);
        EXPECT_EQ(port.getOrigin(), UPoint(12, 12));
        port.focus();
        EXPECT_EQ(port.getOrigin(), UPoint(10, 10));
        window.device->calls.clear();
        port.fillRect(URect(0, 0, 1, 1));
        EXPECT_EQ(window.device->calls.back(), "fillRect 10,10,11,11");
        port.updateOrigin();
        EXPECT_EQ(port.getOrigin(), UPoint(12, 12));
    }
    // A port of a view outside any window has no device and draws nothing.
    UView loose(URect(0, 0, 10, 10), nullptr);
    UDrawPort none(&loose);
    EXPECT_EQ(none.getDevice(), nullptr);
    none.fillRect(URect(0, 0, 5, 5));
    EXPECT_EQ(none.getTextWidth("x"), 0);
}

TEST(UView, DestructionIsForgottenAndAnnounced)
{
    UController controller;
    struct Watcher : CmObject {
        std::vector<int32_t> hints;
        void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    } watcher;
    auto* view = new UView(URect(0, 0, 10, 10), nullptr);
    view->addDependent(&watcher);
    controller.setMouseOverView(view);
    controller.registerIdleView(view, true);
    controller.setCursor(nullptr, view);
    controller.setEditView(view);
    view->release();
    EXPECT_EQ(watcher.hints, std::vector<int32_t>{2});
    EXPECT_EQ(controller.getMouseOverView(), nullptr);
    EXPECT_FALSE(controller.isIdleView(view));
    EXPECT_EQ(controller.getCursorOwner(), nullptr);
    EXPECT_EQ(controller.getEditView(), nullptr);
    EXPECT_EQ(FDependencies::getTable().countDependents(view), 0);

    // A parent releases its children, clearing their parent links first.
    {
        UView parent(URect(0, 0, 10, 10), nullptr);
        parent.addChild(new Probe(URect(0, 0, 1, 1)));
        parent.addChild(new Probe(URect(0, 0, 1, 1)));
    }
    EXPECT_EQ(Probe::alive, 0);
}

}} // namespace
} // namespace lumetra
