// The frame: routing of clicks, keys and drops, the tag table, modal views and drawing.

#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

namespace {
// The log is borrowed, and several probes share one so that the order of calls across views can be
// compared. The tests declare it after the Gui, so it dies first: a probe must not log from its
// destructor.
class Probe : public CView {
public:
    // A keyAnswer of -1 means the key was not taken, so the frame goes on asking; 1 ends the
    // search.
    Probe(const CRect& r, std::vector<std::string>* log, std::string name, int32_t keyAnswer = -1)
        : CView(r), log(log), name(std::move(name)), keyAnswer(keyAnswer) {}
    void mouse(CDrawContext*, CPoint&) override { log->push_back(name + " mouse"); }
    int32_t onKeyDown(ZovKeyCode&) override { log->push_back(name + " key"); return keyAnswer; }
    bool onDrop(void** items, int32_t count, int32_t type, CPoint&) override
    {
        std::string text = name + " drop " + std::to_string(type) + ":" + std::to_string(count);
        // Only type 0 carries one C string per item. For a text the count is its length, 5 for
        // "hello", so it must not be used to index items.
        for (int32_t i = 0; type == 0 && i < count; ++i)
            text += std::string(" ") + static_cast<const char*>(items[i]);
        log->push_back(text);
        return true;
    }
    // Clearing the flag matters: a probe left dirty would be drawn again at the next idle and
    // spoil the logs that expect one view.
    void draw(CDrawContext*) override { log->push_back(name + " draw"); setDirty(false); }
    std::vector<std::string>* log;
    std::string name;
    int32_t keyAnswer;
};
}

TEST(ViewTree, ClicksGoToTheLastAddedHitViewEdgesIncluded)
{
    Gui g;
    std::vector<std::string> log;
    g.frame()->addView(new Probe(CRect(0, 0, 50, 50), &log, "a"));
    g.frame()->addView(new Probe(CRect(40, 40, 60, 60), &log, "b"));
    Probe* disabled = new Probe(CRect(0, 0, 10, 10), &log, "c");
    disabled->setMouseEnabled(false);
    g.frame()->addView(disabled);
    // Five clicks give four entries. (45, 45) lies in both a and b, and b was added later; (10,
    // 10) and (5, 5) fall through the disabled c to a; (60, 60) is b's corner; (61, 61) hits
    // nothing.
    for (auto [h, v] : {std::pair{45, 45}, {10, 10}, {60, 60}, {61, 61}, {5, 5}}) {
        g.at(h, v, 0);
        g.click();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"b mouse", "a mouse", "b mouse", "a mouse"}));
    EXPECT_EQ(g.frame()->getNbViews(), 3);
    EXPECT_EQ(g.frame()->getView(3), nullptr);
    // No click here: the current view follows from the mouse position alone.
    g.at(45, 45, 0);
    EXPECT_EQ(static_cast<Probe*>(g.frame()->getCurrentView())->name, "b");
}

TEST(ViewTree, KeysTryEditModalAndChildrenUntilOneAnswers)
{
    Gui g;
    std::vector<std::string> log;
    g.frame()->addView(new Probe(CRect(0, 0, 10, 10), &log, "a", 1));
    g.frame()->addView(new Probe(CRect(0, 0, 10, 10), &log, "b"));
    ZovKeyCode key{0, 20, 0};
    // The last added child is asked first. b answers -1, so a is asked too, and its 1 becomes the
    // frame's result.
    EXPECT_EQ(g.frame()->onKeyDown(key), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b key", "a key"}));

    Gui g2;
    std::vector<std::string> log2;
    g2.frame()->addView(new Probe(CRect(0, 0, 10, 10), &log2, "x"));
    EXPECT_EQ(g2.p.host.dispatch(effEditKeyDown, 0, 20), -1);   // nobody took it
}

TEST(ViewTree, ModalViewTakesClicksAloneAndOnlyOneAtATime)
{
    Gui g;
    std::vector<std::string> log;
    g.frame()->addView(new Probe(CRect(0, 0, 200, 100), &log, "under"));
    // This probe lives on the stack and dies before g, so the frame has to let go of it through
    // setModalView(nullptr) before the test ends.
    Probe modal(CRect(10, 10, 20, 20), &log, "modal");
    EXPECT_TRUE(g.frame()->setModalView(&modal));
    Probe other(CRect(0, 0, 5, 5), &log, "other");
    EXPECT_FALSE(g.frame()->setModalView(&other));
    g.at(15, 15, 0);
    g.click();
    g.at(50, 50, 0);
    g.click();
    EXPECT_EQ(log, (std::vector<std::string>{"modal mouse"}));
    // The mouse is still at (50, 50), outside the modal view, which is nevertheless the current
    // one.
    EXPECT_EQ(g.frame()->getCurrentView(), &modal);
    EXPECT_TRUE(g.frame()->setModalView(nullptr));
}

TEST(ViewTree, TagTableAnnouncesEveryMappedParameterInOrder)
{
    Gui g;
    CControl* mapped = new CControl(CRect(0, 0, 10, 10), g.editor, 3);
    int params[] = {2, 5};
    if (kZovFrameworkOld) {
        // The older frame has no tag table: the tag goes to the host as it is.
        g.frame()->addView(mapped);
        g.frame()->beginEdit(3);
        g.frame()->endEdit(3);
        EXPECT_EQ(g.gestures(), (std::vector<std::string>{"begin 3", "end 3"}));
        return;
    }
    // Adds the view and maps tag 3 to parameters 2 and 5 in one call, so one beginEdit(3) reaches
    // the host as two begins.
    EXPECT_TRUE(g.frame()->addViewExt(mapped, 3, 2, params));
    g.frame()->beginEdit(3);
    g.frame()->endEdit(3);
    g.frame()->beginEdit(4);   // never mapped: count 0
    g.frame()->endEdit(4);
    g.frame()->beginEdit(500);   // beyond the table
    g.frame()->beginEdit(-1);
    EXPECT_EQ(g.gestures(), (std::vector<std::string>{"begin 2", "begin 5", "end 2", "end 5"}));
    // More than 20 parameters keep the first 20.
    int many[25];
    for (int i = 0; i < 25; ++i)
        many[i] = 100 + i;
    // Too long a list is cut, not refused: the call still returns true, and 100 to 119 remain.
    EXPECT_TRUE(g.frame()->setTag2OpcodeMapping(60, 25, many));
    // Drops the calls recorded for tag 3, so the count below covers tag 60 alone.
    g.p.host.calls.clear();
    g.frame()->beginEdit(60);
    std::vector<std::string> got = g.gestures();
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got.back(), "begin 119");
}

TEST(ViewTree, DropsDeliverFilesFirstAndAreRefusedWhileModal)
{
    Gui g;
    std::vector<std::string> log;
    g.frame()->addView(new Probe(CRect(0, 0, 100, 100), &log, "a"));
    EXPECT_EQ(g.surface.drop(kZovDropPaths, "/tmp/one.wav\n/tmp/two.wav", 10, 10), 1);
    // The probe does see the text and returns true, yet the surface gets 0.
    EXPECT_EQ(g.surface.drop(kZovDropText, "hello", 10, 10), 0);   // a text is never taken
    EXPECT_EQ(log, (std::vector<std::string>{"a drop 0:2 /tmp/one.wav /tmp/two.wav", "a drop 1:5"}));
    Probe modal(CRect(0, 0, 5, 5), &log, "modal");
    g.frame()->setModalView(&modal);
    CPoint where(10, 10);
    // (10, 10) lies inside a, which accepts any drop, so the refusal comes from the modal view.
    EXPECT_FALSE(g.frame()->onDrop(nullptr, 0, 0, where));
    g.frame()->setModalView(nullptr);
}

TEST(ViewTree, DrawingAndIdleRedrawOnlyDirtyChildrenAfterTheFirstDraw)
{
    Gui g;
    std::vector<std::string> log;
    Probe* a = new Probe(CRect(0, 0, 10, 10), &log, "a");
    Probe* b = new Probe(CRect(20, 0, 30, 10), &log, "b");
    g.frame()->addView(a);
    g.frame()->addView(b);
    // The new bitmap carries its creator's reference. Release it only after setBackground has
    // taken the frame's own, or the bitmap would be gone too early.
    g.frame()->setBackground(solidBitmap(200, 100, kGreyCColor, kGreyCColor));
    g.frame()->getBackground()->forget();   // the frame keeps its own reference
    b->setDirty();
    g.p.host.dispatch(effEditIdle);
    EXPECT_TRUE(log.empty());   // nothing before the host's first draw
    g.draw();
    EXPECT_EQ(log, (std::vector<std::string>{"a draw", "b draw"}));
    EXPECT_EQ(g.pixel(199, 99), rgba(kGreyCColor));
    log.clear();
    b->setDirty();
    g.p.host.dispatch(effEditIdle);
    EXPECT_EQ(log, (std::vector<std::string>{"b draw"}));
    // A rectangle redraws the children it touches (edges included).
    log.clear();
    // Touches a only at its right edge, h = 10, and ends short of b at 20. a is clean by now, so
    // drawRect does not depend on the dirty flag.
    CRect r(10, 0, 15, 5);
    g.frame()->drawRect(g.context(), r);
    EXPECT_EQ(log, (std::vector<std::string>{"a draw"}));
    // Removing with forget destroys the view; the later ones move up.
    EXPECT_TRUE(g.frame()->removeView(a, true));
    EXPECT_EQ(g.frame()->getView(0), b);
    // a is already destroyed; its pointer serves only as an address to look up and must not be
    // dereferenced.
    EXPECT_FALSE(g.frame()->isChild(a));
}
