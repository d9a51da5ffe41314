// The project window's tool bar: the tool group (select, range, split, glue, erase, zoom,
// mute, draw with its shapes, scrub and speaker) and the nudge palette. The skin's
// "ArrangeWinToolbar" does not exist yet, so the bar is put together here.

#include "project/window/PArrangeController.h"

#include "editors/timeview/PRangeSelectTool.h"
#include "editors/tracklist/tools/PNudgePalette.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "ui/controls/UToolBar.h"

namespace lumetra {

namespace {

// A tool of a layer that registers it; none while that layer does not.
GTool* makeTool(const char* className)
{
    CmObject* made = FClassRegistry::getRegistry().createObject(className);
    if (auto* tool = dynamic_cast<GTool*>(made))
        return tool;
    if (made)
        made->release();
    return nullptr;
}

struct ToolOption {
    int32_t tag;
    const char* name;
    const char* picture; // none: no picture
};

constexpr ToolOption kSelectOptions[] = {
    {0, "Normal Sizing", nullptr},
    {1, "Sizing Moves Contents", "bmSizingMoveContextsMode"},
    {2, "Sizing Applies Time Stretch", "bmTimeStrechTool"},
};

// The draw tool's shapes: freehand, then the curves.
constexpr ToolOption kDrawOptions[] = {
    {0, "Draw", "bmDrawIcon"},     {2, "Line", "bmLineIcon"},         {3, "Parabola", "bmCurveIcon"},
    {4, "Sine", "bmSineIcon"},     {5, "Triangle", "bmTriangleIcon"}, {6, "Square", "bmSquareIcon"},
};

template <size_t N>
void addOptions(GOptionToolButton* button, const ToolOption (&options)[N])
{
    if (!button)
        return;
    for (const ToolOption& option : options)
        button->addOption(tr(option.name), option.tag, option.picture ? findEditorBitmap(option.picture) : nullptr);
}

} // namespace

void PArrangeController::addTools(GToolGroup* group)
{
    if (!group)
        return;
    addOptions(group->addOptionToolButton(new GSelectTool()), kSelectOptions);
    group->addToolButton(new PRangeSelectTool());
    for (const char* name : kPlainTools)
        if (GTool* tool = makeTool(name))
            group->addToolButton(tool);
    GOptionToolButton* draw = group->addOptionToolButton(new GDrawTool());
    addOptions(draw, kDrawOptions);
    if (draw)
        draw->selectOption(0, false);
    // Scrub and speaker share one button.
    GTool* scrub = makeTool("PScrubTool");
    GTool* speaker = makeTool("PSpeakerTool");
    if (scrub || speaker) {
        GMultiToolButton* both = group->addMultiToolButton(scrub ? scrub : speaker);
        if (both && scrub && speaker)
            both->addTool(speaker);
    }
}

UView* PArrangeController::createToolBar(const URect&)
{
    auto* bar = new UToolBar(URect(), "Tools");
    auto* group = new GToolGroup(0);
    addTools(group);
    bar->addChild(group);
    URect frame = group->getFrame();
    auto* nudge = new PNudgePalette(UPoint(frame.right + kToolBarGap, 0));
    bar->addChild(nudge);
    URect own = bar->getFrame();
    own.right = std::max(own.right, nudge->getFrame().right);
    own.bottom = std::max({own.bottom, frame.bottom, nudge->getFrame().bottom});
    bar->setFrame(own, false);
    return bar;
}

} // namespace lumetra
