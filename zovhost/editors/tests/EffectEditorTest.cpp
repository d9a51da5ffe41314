// The own-editor view and pane over a plug-in in the test process: sizes and the header
// strip, keys and their modifiers, the wheel, closing, and the slot's stored place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UControl.h"
#include "ui/windows/UKeyCode.h"
#include "ui/controls/UDecor.h"
#include "zovhost/editors/SvFXMulti.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXEditorView.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

struct Hosted {
    EditorPlugin plugin;
    ANEffect* effect = new ANEffect("Overdrive");
    Hosted(int32_t width, int32_t height, int32_t programs = 3) : plugin(width, height, programs)
    {
        effect->attachEffect(&plugin.record);
    }
    ~Hosted() { effect->release(); }
};

std::vector<int32_t> tagsOf(UView* view)
{
    std::vector<int32_t> tags;
    std::vector<UView*> children;
    if (view != nullptr)
        view->getChildren(children);
    for (UView* child : children)
        if (auto* control = dynamic_cast<UControl*>(child))
            tags.push_back(control->getTag());
    return tags;
}

bool has(const std::vector<int32_t>& tags, int32_t tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

TEST(ZovFxEditorView, SizeAndHeaderRowsFollowThePluginsWidth)
{
    struct Case {
        int32_t width, height, options;
        int32_t viewWidth, viewHeight, header;
    };
    const Case cases[] = {
        {200, 150, 0, 200, 191, 41},
        {400, 150, 0, 400, 173, 23},
        {323, 100, 0, 323, 141, 41},
        {324, 100, 0, 324, 123, 23},
        {325, 100, 0, 325, 123, 23},
        {296, 100, ZOVFXEditorView::kCompactHeader, 296, 141, 41},
        {297, 100, ZOVFXEditorView::kCompactHeader, 297, 123, 23},
        {298, 100, ZOVFXEditorView::kCompactHeader, 298, 123, 23},
        {3999, 100, 0, 3999, 123, 23},
        {4000, 100, 0, 4000, 123, 23},
        {4001, 100, 0, 4000, 123, 23},
        {5000, 3000, 0, 4000, 3023, 23},
        {400, 150, ZOVFXEditorView::kNoHeader, 400, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " options " + std::to_string(c.options));
        Hosted hosted(c.width, c.height);
        auto* view = new ZOVFXEditorView("Overdrive", hosted.effect, c.options);
        ASSERT_TRUE(view->openEditor());
        EXPECT_TRUE(view->isOpened());
        EXPECT_EQ(view->getWidth(), c.viewWidth);
        EXPECT_EQ(view->getHeight(), c.viewHeight);
        EXPECT_EQ(view->getHeaderHeight(), c.header);
        if (c.header > 0) {
            ASSERT_NE(view->getHeader(), nullptr);
            EXPECT_EQ(view->getHeader()->getFrame().top, std::min(c.height, 4000));
            EXPECT_EQ(view->getHeader()->getFrame().right, c.viewWidth + 1);
        } else {
            EXPECT_EQ(view->getHeader(), nullptr);
        }
        // The surface is the plug-in's area, no more.
        EXPECT_EQ(view->getSurface().getWidth(), c.viewWidth);
        EXPECT_EQ(view->getSurface().getHeight(), std::min(c.height, 4000));
        view->closeEditor();
        view->release();
    }
}

TEST(ZovFxEditorView, TheSizeAfterOpeningDecidesAndAFailedOneClosesTheEditor)
{
    Hosted late(400, 150);
    auto* view = new ZOVFXEditorView("Overdrive", late.effect, 0);
    EXPECT_EQ(view->getWidth(), 150); // nothing known before opening
    ASSERT_TRUE(view->openEditor());
    EXPECT_EQ(view->getWidth(), 400);
    view->release();

    // A known size before opening sizes the view at once (with a one-row header's room).
    Hosted early(400, 150);
    early.plugin.before = ERect{0, 0, 100, 300};
    view = new ZOVFXEditorView("Overdrive", early.effect, 0);
    EXPECT_EQ(view->getWidth(), 300);
    EXPECT_EQ(view->getHeight(), 123);
    view->release();

    // No rectangle at all keeps the view's size (the room made for a header at
    // construction included).
    Hosted missing(400, 150);
    missing.plugin.after = ERect{0, 0, 0, 0};
    view = new ZOVFXEditorView("Overdrive", missing.effect, 0);
    ASSERT_TRUE(view->openEditor());
    EXPECT_EQ(view->getWidth(), 150);
    EXPECT_EQ(view->getHeight(), 200 + 23 + 41);
    view->release();

    Hosted none(400, 150);
    none.plugin.rectThrowsOnceOpen = true;
    view = new ZOVFXEditorView("Overdrive", none.effect, 0);
    EXPECT_FALSE(view->openEditor());
    EXPECT_FALSE(view->isOpened());
    EXPECT_EQ(none.plugin.count(effEditClose), 1);
    EXPECT_FALSE(none.plugin.opened);
    EXPECT_EQ(none.effect->editor, nullptr);
    view->release();
    EXPECT_EQ(none.plugin.count(effEditClose), 1);

    Hosted throwing(400, 150);
    throwing.plugin.throwsOn = {effEditGetRect};
    view = new ZOVFXEditorView("Overdrive", throwing.effect, 0);
    EXPECT_FALSE(view->openEditor());
    EXPECT_EQ(view->getHeader(), nullptr);
    view->release();
}

TEST(ZovFxEditorView, AnExceptionWhileClosingStillCountsAsClosed)
{
    Hosted hosted(400, 150);
    hosted.plugin.throwsOn = {effEditClose, effSetEditKnobMode};
    auto* view = new ZOVFXEditorView("Overdrive", hosted.effect, 0);
    ASSERT_TRUE(view->openEditor()); // the knob mode's exception is passed over
    EXPECT_EQ(hosted.plugin.count(effSetEditKnobMode), 1);
    view->closeEditor();
    EXPECT_FALSE(view->isOpened());
    EXPECT_EQ(hosted.effect->editor, nullptr);
    EXPECT_FALSE(hosted.effect->isEditorShown());
    view->closeEditor();
    EXPECT_EQ(hosted.plugin.count(effEditClose), 1);
    view->release();
}

TEST(ZovFxEditorView, KeysReachThePluginWithItsModifierBits)
{
    struct Case {
        uint8_t modifiers;
        float plugin;
    };
    const Case cases[] = {
        {UKeyCode::kCommand, 8.0f},
        {UKeyCode::kControl, 4.0f},
        {UKeyCode::kShift | UKeyCode::kOption, 3.0f},
        {0, 0.0f},
        {UKeyCode::kShift | UKeyCode::kOption | UKeyCode::kCommand | UKeyCode::kControl, 15.0f},
    };
    // The surface's own bits differ again: shift 1, command 2, option 4, control 8.
    EXPECT_EQ(ZOVFXEditorView::surfaceModifiers(UKeyCode::kCommand), kZovModCommand);
    EXPECT_EQ(ZOVFXEditorView::surfaceModifiers(UKeyCode::kControl), kZovModControl);
    EXPECT_EQ(ZOVFXEditorView::surfaceModifiers(UKeyCode::kShift | UKeyCode::kOption), kZovModShift | kZovModOption);
    EXPECT_EQ(ZOVFXEditorView::surfaceModifiers(0), 0);
    ZOVFXEditorView::setPluginsReceiveKeys(true);
    Hosted hosted(400, 150);
    auto* view = new ZOVFXEditorView("Overdrive", hosted.effect, 0);
    ASSERT_TRUE(view->openEditor());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        const UKeyCode key('a', 0, c.modifiers);
        EXPECT_TRUE(view->onKeyDown(key));
        ASSERT_NE(hosted.plugin.last(effEditKeyDown), nullptr);
        EXPECT_EQ(hosted.plugin.last(effEditKeyDown)->index, 'a');
        EXPECT_EQ(hosted.plugin.last(effEditKeyDown)->opt, c.plugin);
        EXPECT_EQ(hosted.plugin.last(effEditKey)->value, intptr_t('a'));
        EXPECT_TRUE(view->onKeyUp(key));
        EXPECT_EQ(hosted.plugin.last(effEditKeyUp)->opt, c.plugin);
    }
    // A key the plug-in does not take goes on to the key commands.
    hosted.plugin.keyAnswer = 0;
    EXPECT_FALSE(view->onKeyDown(UKeyCode('a', 0, 0)));

    ZOVFXEditorView::setPluginsReceiveKeys(false);
    hosted.plugin.calls.clear();
    hosted.plugin.keyAnswer = 1;
    EXPECT_FALSE(view->onKeyDown(UKeyCode('a', 0, UKeyCode::kCommand)));
    EXPECT_FALSE(view->onKeyUp(UKeyCode('a', 0, UKeyCode::kCommand)));
    EXPECT_EQ(hosted.plugin.count(effEditKey), 0);
    EXPECT_EQ(hosted.plugin.count(effEditKeyDown), 0);
    EXPECT_EQ(hosted.plugin.count(effEditKeyUp), 0);
    int32_t stored = -1;
    EXPECT_TRUE(FDefaultPool::lookupInt("ZOVFXEditorView", "Plugins Receive Keys", stored));
    EXPECT_EQ(stored, 0);
    ZOVFXEditorView::setPluginsReceiveKeys(true);
    view->release();
}

TEST(ZovFxEditorView, WheelIdleClickAndDrawGoToThePlugin)
{
    Hosted hosted(400, 150);
    auto* view = new ZOVFXEditorView("Overdrive", hosted.effect, 0);
    ASSERT_TRUE(view->openEditor());

    auto* wheel = new FMessage("Wheel");
    wheel->setInt("Distance", -3);
    EXPECT_TRUE(view->handleMessage(wheel));
    wheel->release();
    const EditorPlugin::Call* call = hosted.plugin.last(effVendorSpecific);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->index, 0x62724341);
    EXPECT_EQ(call->value, 0x57686565);
    EXPECT_EQ(call->opt, -3.0f);

    auto* idle = new FMessage(ZOVFXEditorView::kIdleMessage);
    EXPECT_TRUE(view->handleMessage(idle));
    idle->release();
    EXPECT_EQ(hosted.plugin.count(effEditIdle), 1);

    // Inside the plug-in's area a click is the plug-in's; on the header it is not.
    EXPECT_TRUE(view->onMouseDown(UPoint(30, 40)));
    ASSERT_NE(hosted.plugin.last(effEditMouse), nullptr);
    EXPECT_EQ(hosted.plugin.last(effEditMouse)->index, 30);
    EXPECT_EQ(hosted.plugin.last(effEditMouse)->value, 40);
    view->onMouseDown(UPoint(10, 160));
    EXPECT_EQ(hosted.plugin.count(effEditMouse), 1);

    // The first draw brings the editor to the top once; a draw below the area reaches
    // only the header.
    hosted.effect->editor = view;
    view->draw(URect(0, 0, 400, 150));
    view->draw(URect(0, 0, 400, 150));
    EXPECT_EQ(hosted.plugin.count(effEditTop), 1);
    EXPECT_EQ(hosted.plugin.count(effEditDraw), 2);
    view->draw(URect(0, 150, 400, 173));
    EXPECT_EQ(hosted.plugin.count(effEditDraw), 2);
    view->closeEditor();
    view->release();
}

TEST(ZovFxHeaderView, ProgramControlsOnlyWithTwoProgramsAndNoAutomationForInputs)
{
    struct Case {
        int32_t programs, kind;
        bool programControls, automation;
    };
    const Case cases[] = {
        {0, kSendEffectKind, false, true},
        {1, kSendEffectKind, false, true},
        {2, kSendEffectKind, true, true},
        {3, kInsertEffectKind, true, true},
        {2, kInputEffectKind, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.programs) + " programs, kind " + std::to_string(c.kind));
        Hosted hosted(400, 150, c.programs);
        hosted.effect->setKind(c.kind);
        auto* header = new ZOVFXHeaderView(URect(0, 0, 401, 0), ZOVFXHeaderView::kSwitches | ZOVFXHeaderView::kPrograms,
                                           hosted.effect);
        const std::vector<int32_t> tags = tagsOf(header);
        EXPECT_TRUE(has(tags, ANEffect::kOnOffTag));
        EXPECT_TRUE(has(tags, ANEffect::kProgramNameTag));
        EXPECT_EQ(has(tags, ANEffect::kPreviousProgramTag), c.programControls);
        EXPECT_EQ(has(tags, ANEffect::kNextProgramTag), c.programControls);
        EXPECT_EQ(has(tags, ANEffect::kProgramListTag), c.programControls);
        EXPECT_EQ(has(tags, 4015), c.automation);
        EXPECT_EQ(has(tags, 4016), c.automation);
        EXPECT_EQ(header->getHeight(), 23);
        header->release();
    }
}

TEST(ZovFxEditor, SectionsNameTheSlot)
{
    struct Case {
        int32_t kind, slot, panner;
        const char* name;
        const char* own;
        const char* generic;
    };
    const Case cases[] = {
        {kInsertEffectKind, 3, 0, "Überdrive", "ZOVFXEditor Überdrive 3", "ZOVFXParamEditor Überdrive 3"},
        {kInsertEffectKind, 0, 0, "", "ZOVFXEditor  0", "ZOVFXParamEditor  0"},
        {kSurroundPannerKind, 1, 7, "Pan", "ZOVFXEditor Pan 7", "ZOVFXParamEditor 5 1"},
        {kSendEffectKind, 2, 0, "Delay", "ZOVFXEditor 0 2", "ZOVFXParamEditor 0 2"},
        {kMasterEffectKind, 0, 0, "Delay", "ZOVFXEditor 1 0", "ZOVFXParamEditor 1 0"},
    };
    for (const Case& c : cases) {
        auto* effect = new ANEffect(c.name);
        effect->setInstanceName(c.name);
        effect->setKind(c.kind);
        effect->setSlot(c.slot);
        effect->pannerIndex = c.panner;
        EXPECT_EQ(ZOVFXEditor::sectionName(effect), c.own);
        EXPECT_EQ(ZOVFXParamEditor::sectionName(effect), c.generic);
        effect->release();
    }
    EXPECT_EQ(ZOVFXEditor::sectionName(nullptr), "");
}

TEST(ZovFxEditor, ClosingStoresThePlaceAndTurnsTheSwitchesOff)
{
    Hosted hosted(400, 150);
    hosted.effect->setKind(kSendEffectKind);
    hosted.effect->setSlot(5);
    FDefaultPool::setObject("ZOVFXEditor 0 5", "Location", new UPoint(120, 80), 0);
    auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", hosted.effect, nullptr, 0);
    UPoint where;
    pane->getPosition(where);
    EXPECT_EQ(where.x, 120);
    EXPECT_EQ(where.y, 80);
    EXPECT_EQ(std::string(pane->getName().text()), "Send Effect 6 - Overdrive");
    ASSERT_NE(pane->getEditorView(), nullptr);
    EXPECT_TRUE(pane->isValid());
    ASSERT_TRUE(pane->getEditorView()->openEditor());
    hosted.effect->setEditorPane(pane);
    hosted.effect->getValueForTag(ANEffect::kEditorTag)->setValue(1);

    pane->setPosition(UPoint(33, 44));
    closeEffectEditor(hosted.effect);
    EXPECT_EQ(hosted.plugin.count(effEditClose), 1);
    EXPECT_EQ(hosted.effect->getEditorPane(), nullptr);
    EXPECT_FALSE(hosted.effect->isEditorShown());
    EXPECT_EQ(hosted.effect->getValueForTag(ANEffect::kEditorTag)->getValue(), 0);
    auto* stored = dynamic_cast<UPoint*>(FDefaultPool::getObject("ZOVFXEditor 0 5", "Location", "UPoint", 0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->x, 33);
    EXPECT_EQ(stored->y, 44);
    pane->release();
}

TEST(ZovFxEditor, AResizableEditorIsFollowedWithinTheLimits)
{
    struct Case {
        int32_t width, height;
        bool followed;
    };
    const Case cases[] = {
        {500, 300, true}, {0, 300, false}, {500, 0, false}, {3999, 100, true}, {4000, 4000, true},
        {4001, 100, false}, {100, 4001, false}, {1, 1, true},
    };
    Hosted hosted(400, 150);
    auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", hosted.effect, nullptr, 0);
    ZOVFXEditorView* view = pane->getEditorView();
    ASSERT_TRUE(view->openEditor());
    hosted.effect->setEditorPane(pane);
    ASSERT_NE(fxManagerHooks().sizeEditorWindow, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int32_t width = view->getWidth(), height = view->getHeight();
        EXPECT_EQ(fxManagerHooks().sizeEditorWindow(hosted.effect, c.width, c.height), c.followed);
        if (c.followed) {
            EXPECT_EQ(view->getWidth(), c.width);
            EXPECT_EQ(view->getHeight(), c.height + view->getHeaderHeight());
            EXPECT_EQ(view->getHeader()->getFrame().top, c.height);
            EXPECT_EQ(view->getSurface().getWidth(), c.width);
            EXPECT_EQ(pane->getWidth(), c.width);
            EXPECT_EQ(pane->getHeight(), view->getHeight());
        } else {
            EXPECT_EQ(view->getWidth(), width);
            EXPECT_EQ(view->getHeight(), height);
        }
    }
    closeEffectEditor(hosted.effect);
    EXPECT_FALSE(fxManagerHooks().sizeEditorWindow(hosted.effect, 300, 300)); // no editor now
    pane->release();
}

TEST(ZovFxEditor, UpdateProgramIsQueuedOncePerBurst)
{
    Hosted hosted(400, 150);
    auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", hosted.effect, nullptr, 0);
    FMessenger* messenger = FMessenger::getMessenger();
    messenger->dispatch();
    for (int i = 0; i < 2; ++i) {
        auto* message = new FMessage("Update Program");
        EXPECT_TRUE(pane->handleMessage(message));
        message->release();
    }
    EXPECT_TRUE(messenger->isPosted(pane->getContent()));
    messenger->cancelPosted(pane->getContent(), nullptr);
    EXPECT_FALSE(messenger->isPosted(pane->getContent())); // one pair, cancelled at once
    pane->release();
}

TEST(SvFxMulti, OfflineEffectsHaveNoOnOffSwitchAndTheProgramIsCountedFromOne)
{
    struct Case {
        int32_t kind;
        bool onOff;
    };
    for (const Case& c : {Case{kOfflineEffectKind, false}, Case{kSendEffectKind, true}, Case{kInsertEffectKind, true},
                          Case{kInputEffectKind, true}, Case{kInstrumentKind, true}}) {
        SCOPED_TRACE(c.kind);
        Hosted hosted(400, 150);
        hosted.effect->setKind(c.kind);
        auto* row = new SvFXMulti(hosted.effect);
        EXPECT_EQ(row->getOnOff() != nullptr, c.onOff);
        ASSERT_NE(row->getProgramLabel(), nullptr);
        EXPECT_STREQ(row->getProgramLabel()->getName().text(), "Prog 1");
        EXPECT_NE(row->getEditButton(), nullptr);
        EXPECT_EQ(row->getWidth(), SvFXMulti::kWidth);
        row->release();
    }
    // The row outlives its effect without pointing at it.
    auto* effect = new ANEffect("Gone");
    auto* row = new SvFXMulti(effect);
    effect->release();
    EXPECT_EQ(row->getEffect(), nullptr);
    row->updateProgramLabel();
    row->release();
}

TEST(ZovFxEditor, AnEffectWithoutItsOwnEditorShowsItsControlRowAndIsNoEditor)
{
    Hosted hosted(400, 150);
    hosted.plugin.record.flags = 0;
    hosted.effect->attachEffect(&hosted.plugin.record);
    auto* pane = new ZOVFXEditor(URect(0, 0, 200, 150), "", hosted.effect, nullptr, 0);
    EXPECT_NE(dynamic_cast<SvFXMulti*>(pane->getContent()), nullptr);
    EXPECT_EQ(pane->getEditorView(), nullptr);
    EXPECT_FALSE(pane->isValid());
    EXPECT_EQ(pane->getWidth(), SvFXMulti::kWidth);
    pane->release();
}

TEST(ZovHostSurface, HandsOutOnlyItsOwnPixelsAndClipsEveryRectangle)
{
    ZovHostSurface surface;
    EXPECT_FALSE(surface.resize(0, 10));
    EXPECT_FALSE(surface.resize(4001, 10));
    EXPECT_TRUE(surface.resize(4000, 1));
    EXPECT_TRUE(surface.resize(100, 50));
    ZovSurface* s = surface.getParent()->surface;
    int32_t w = 0, h = 0, row = 0;
    uint8_t* pixels = s->pixels(s, &w, &h, &row);
    EXPECT_EQ(pixels, surface.getPixels().data());
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(row, 400);
    EXPECT_EQ(surface.getPixels().size(), size_t(100 * 50 * 4));

    struct Case {
        ERect area;
        bool dirty;
        URect clipped;
    };
    const Case cases[] = {
        {{-10, -10, 10, 10}, true, URect(0, 0, 10, 10)},
        {{40, 90, 60, 110}, true, URect(90, 40, 100, 50)},
        {{0, 0, 50, 100}, true, URect(0, 0, 100, 50)},
        {{50, 100, 51, 101}, false, URect()},
        {{49, 99, 50, 100}, true, URect(99, 49, 100, 50)},
        {{10, 10, 5, 5}, false, URect()},
    };
    for (const Case& c : cases) {
        s->invalidate(s, &c.area);
        URect dirty;
        EXPECT_EQ(surface.takeDirty(dirty), c.dirty);
        if (c.dirty) {
            EXPECT_EQ(dirty.left, c.clipped.left);
            EXPECT_EQ(dirty.top, c.clipped.top);
            EXPECT_EQ(dirty.right, c.clipped.right);
            EXPECT_EQ(dirty.bottom, c.clipped.bottom);
        }
    }
    s->invalidate(s, nullptr);
    URect dirty;
    EXPECT_FALSE(surface.takeDirty(dirty));
    s->flush(s, nullptr);
    EXPECT_TRUE(surface.takeDirty(dirty));
    EXPECT_EQ(dirty.getWidth(), 100);
}

}} // namespace
} // namespace lumetra::testing
