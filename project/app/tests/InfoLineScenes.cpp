/*
 * Finds the project window's info line, tells whether it shows a given event, and takes its
 * picture after one click on the demo's MIDI part. The scene repeats these lookups on each pass,
 * because the document, its window and the part appear while the program is starting. An empty
 * answer therefore means "not yet" until the wait in showAfterClicks gives up.
 */
#include "project/app/tests/InfoLineScenes.h"

#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "midi/data/MMidiPartEvent.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"

namespace lumetra::testing {

PSelectionInfoView* projectInfoLine(PArrangement* document)
{
    PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
    auto* editor = controller ? dynamic_cast<PTimeEditController*>(controller->getController()) : nullptr;
    // An info view of another class counts as none.
    return editor ? dynamic_cast<PSelectionInfoView*>(editor->getInfoView()) : nullptr;
}

std::optional<URect> infoLineShowing(PArrangement* document, const MEvent* event)
{
    PSelectionInfoView* line = projectInfoLine(document);
    UView* content = line && line->getParent() ? line->getContent() : nullptr;
    // The class check has to come before the static_cast. Events are compared by address, so
    // another event with equal fields does not match, and a null event never does.
    if (!content || !content->isA("PEventInfoView") || !event ||
        static_cast<PEventInfoView*>(content)->getShownEvent() != event)
        return std::nullopt;
    // The line's own corner is mapped to the desktop and its size added: a corner at (20, 80) and
    // a size of 600 x 30 give (20, 80) to (620, 110).
    UPoint origin(0, 0);
    line->localToGlobal(origin);
    return URect(origin.x, origin.y, origin.x + line->getWidth(), origin.y + line->getHeight());
}

raster::PixelMap showMidiPartInfoLineOnClick(ui::WindowServer& server, const SdlTwin::Screen& screen,
                                             ui::HeadlessBackend* script, const std::string& project)
{
    // Null until the target lookup first runs. That lookup comes before the clicks and the info
    // line is asked for only after them, so the pointer is set by then.
    PApplication* program = nullptr;
    auto document = [&program] {
        return program ? dynamic_cast<PArrangement*>(program->getActiveDocument()) : nullptr;
    };
    return showAfterClicks(
        server, screen, script, project, 1,
        [&](PApplication& application) -> std::optional<raster::Point> {
            program = &application;
            PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document()));
            const URect r = onDesktop(controller ? controller->getTrackViewList() : nullptr, findMidiPart(document()));
            // An empty rectangle means there is no part on the desktop to click yet, and keeps the
            // wait going.
            if (r.isEmpty())
                return std::nullopt;
            return raster::pt(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
        },
        [&] { return infoLineShowing(document(), findMidiPart(document())); });
}

} // namespace lumetra::testing
