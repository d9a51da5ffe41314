/*
 * Finds the open sample editors, turns places in views into desktop points that mouse input can
 * use, and reads hitpoints and audio events out of the model. A point on the sine is reached from
 * the active document through its project window and track list to the first row, which then
 * supplies the time and event geometry. A missing controller, list or row ends in null or nullopt.
 * Nothing is cached, so each call sees the windows as they stand at that moment, and the
 * double-click scene passes two of these lookups on as its conditions.
 */
#include "project/app/tests/SampleEditorScenes.h"

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "framework/editors/GTool.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventImageScheme.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/tracklist/PTrackViewList.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "model/MDataNode.h"
#include "model/MTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TTime.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumetra::testing {

URect globalRectOf(const UView* view)
{
    // The corners start in the view's own coordinates and are converted one by one. Without
    // scaling, a 200 x 100 view whose origin lies at (30, 40) on the desktop gives (30, 40, 230,
    // 140).
    UPoint topLeft(0, 0), bottomRight(view->getWidth(), view->getHeight());
    view->localToGlobal(topLeft);
    view->localToGlobal(bottomRight);
    return URect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

raster::Point desktopPointOf(const UView* view, int32_t x, int32_t y)
{
    UPoint point(x, y);
    view->localToGlobal(point);
    return raster::pt(point.x, point.y);
}

bool viewerToolIs(PSampleEditController* editor, const char* className)
{
    GTool* tool = editor->getViewer()->getTool();
    // Going through std::string compares the characters of the names. A viewer without a tool
    // matches no name.
    return tool && std::string(tool->getClassName()) == className;
}

std::vector<OpenSampleEditor> openSampleEditors()
{
    std::vector<OpenSampleEditor> found;
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return found;
    std::vector<UWindow*> windows;
    desktop->collectWindows("UWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        // A window counts only if its owner object is a time edit frame whose first unit is a
        // sample editor. The unit count is tested before unit 0 is asked for.
        auto* frame = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        if (frame && frame->countUnits() > 0)
            if (auto* unit = dynamic_cast<PSampleEditController*>(frame->getUnit(0)))
                found.push_back({window, unit});
    }
    return found;
}

PTrackView* sineRow(PApplication& application)
{
    UWindow* window = projectWindowOf(dynamic_cast<PArrangement*>(application.getActiveDocument()));
    PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(window);
    PTrackViewList* list = controller ? controller->getTrackViewList() : nullptr;
    // The row is taken by position, so the sine's track has to be the first one in the list.
    return list ? list->getTrackView(0) : nullptr;
}

std::optional<raster::Point> sineEndHandleOnDesktop(PApplication& application, MEvent* sine)
{
    PTrackView* row = sineRow(application);
    MEditContext* context = row && sine ? row->findContext(sine) : nullptr;
    URect rect, handle;
    // The order matters: getEventRect fills `rect`, which getHandleRect then reads, and the first
    // failure stops the chain.
    if (!context || !row->getEventRect(sine, context, rect) ||
        !MEventImageScheme::getScheme().getHandleRect(rect, MEventImage::kEndSide, handle))
        return std::nullopt;
    UPoint at((handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2);
    row->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

std::optional<raster::Point> sineOnDesktop(PApplication& application) { return sineRowOnDesktop(application, 1.25); }

std::optional<raster::Point> sineRowOnDesktop(PApplication& application, double seconds)
{
    PTrackView* row = sineRow(application);
    int32_t x = 0;
    // `x` holds a position only once timeToPixel has succeeded, and a row without height offers no
    // middle to aim at.
    if (!row || row->getHeight() <= 0 || !row->timeToPixel(TTime(gSecondsDomain, seconds), x))
        return std::nullopt;
    UPoint at(x, row->getHeight() / 2);
    row->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

std::vector<MHitPointEvent*> hitpointsOf(PAudioClip* clip)
{
    std::vector<MHitPointEvent*> found;
    // Follows the clip's own event links, so the result keeps their order; events of other classes
    // are skipped. The clip must not be null.
    for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
        if (auto* hitpoint = dynamic_cast<MHitPointEvent*>(event))
            found.push_back(hitpoint);
    return found;
}

std::vector<MAudioEvent*> audioEventsOf(MRoot* root)
{
    std::vector<MAudioEvent*> events;
    for (MTrackEvent* track : root ? PAddTracks::listTracks(root) : std::vector<MTrackEvent*>{}) {
        MDataNode* node = track->getNode();
        // A track without a node adds nothing. Only events directly in the node are looked at, not
        // those nested inside another event.
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (auto* event = dynamic_cast<MAudioEvent*>(node->getEvent(e)))
                events.push_back(event);
    }
    return events;
}

MAudioEvent* addedEvent(const std::vector<MAudioEvent*>& before, const std::vector<MAudioEvent*>& now)
{
    // Events are told apart by address, not by content: {a, b} against {a, c, b} gives c, and an
    // equal copy of a would count as added too.
    for (MAudioEvent* event : now)
        if (std::find(before.begin(), before.end(), event) == before.end())
            return event;
    return nullptr;
}

raster::PixelMap showSampleEditorOnDoubleClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                               ui::HeadlessBackend* script, const std::string& project)
{
    return showWindowOnDoubleClick(
        server, screen, script, project,
        [](PApplication& application) { return sineOnDesktop(application); },
        // Open, with the clip's waveform image made: the window then draws the waveform.
        []() -> UWindow* {
            // Only the first editor found is asked. Null stands for "not ready yet", whether the
            // editor or its image is still lacking.
            const std::vector<OpenSampleEditor> editors = openSampleEditors();
            PAudioClip* clip = editors.empty() ? nullptr : editors.front().unit->getClip();
            return clip && clip->getImage(false) ? editors.front().window : nullptr;
        });
}

} // namespace lumetra::testing
