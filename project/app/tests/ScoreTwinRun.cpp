/*
 * Runs the program through a list of stages, with a condition polled before a stage may go on.
 * That condition is until_: the constructor sets it to wait for the imported parts, and expect
 * replaces it when a stage needs something else. Stages act through feed_, which takes the mouse
 * and key input, or through perform. A stage that calls take leaves its picture in picture_, which
 * run hands over at the end.
 */
#include "project/app/tests/ScoreTwinRun.h"

#include "framework/GAction.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/app/tests/ScoreEditorScenes.h"
#include "project/document/PArrangement.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"

namespace lumetra::testing {

ScoreTwinRun::ScoreTwinRun(ui::WindowServer& server, ui::HeadlessBackend* script, const std::string& project)
    : server(server)
{
    ui::WindowServer::setInstance(&server);
    startProgramState();
    feed_ = twinFeed(server, script);
    application_ = new PApplication();
    application_->setStartupProjects({project});
    // Each poll looks the document and parts up again, as the import may not be done yet. The size
    // is tested before parts[2] is read. Giving up also ends the wait, so a stage can start
    // without its parts.
    until_ = [this] {
        document = dynamic_cast<PArrangement*>(application_->getActiveDocument());
        parts = threeTrackParts(document);
        return (parts.size() == 3 && !partOnDesktop(document, parts[2]).isEmpty()) ||
               wait_.gaveUp("the imported parts to be shown");
    };
}

ScoreTwinRun::~ScoreTwinRun()
{
    // The application is released while the program state it ran on still stands.
    application_->release();
    endProgramState();
}

raster::PixelMap ScoreTwinRun::run(const std::vector<std::function<void()>>& stages)
{
    // The lambda reads until_ on each poll; passing until_ itself would copy it, and a condition
    // set later by expect would go unseen.
    runStages(*application_, [this] { return until_(); }, stages);
    return picture_ ? std::move(*picture_) : raster::PixelMap(1, 1, 32);
}

void ScoreTwinRun::expect(std::function<bool()> condition, const char* what)
{
    // Restarting gives each condition its own full waiting time. The text is kept as a pointer, so
    // it must outlive the wait; a literal does.
    wait_.restart();
    until_ = [this, condition = std::move(condition), what] { return condition() || wait_.gaveUp(what); };
}

bool ScoreTwinRun::settled() const
{
    return frame && frame->getScore() && !frame->rebuildPending() && !frame->updatePending();
}

uint32_t ScoreTwinRun::ticks() const { return server.backend().clock().ticks(); }

void ScoreTwinRun::shiftKey(ui::HostInput::Kind kind, uint32_t when)
{
    ui::HostInput key = twinInput(kind, raster::pt(0, 0), when);
    key.keyCode = ui::kKeyShift;
    key.value = 0;
    feed_(key);
}

void ScoreTwinRun::click(raster::Point where, bool shift)
{
    // With ticks() at 1000, Shift goes down at 1018, the move follows at 1020, the press at 1022
    // and the release at 1024, so the pointer is in place before the button.
    uint32_t when = ticks() + 18;
    if (shift)
        shiftKey(ui::HostInput::Kind::keyDown, when);
    for (auto kind : {ui::HostInput::Kind::mouseMove, ui::HostInput::Kind::buttonDown, ui::HostInput::Kind::buttonUp})
        feed_(twinInput(kind, where, when += 2));
}

void ScoreTwinRun::moveTo(UPoint at) { feed_(twinInput(ui::HostInput::Kind::mouseMove, raster::pt(at.x, at.y), ticks() + 18)); }

void ScoreTwinRun::perform(const char* category, const char* name)
{
    auto* action = new GAction(category, name);
    action->perform();
    action->release();
}

void ScoreTwinRun::openScores(size_t part)
{
    perform("Edit", "Open Scores");
    // The frame is looked up afresh on each poll, and settled() fails on a null one before
    // shownNoteOf is reached. The index must be one of parts.
    expect(
        [this, part] {
            const std::vector<OpenScoreWindow> windows = openScoreWindows();
            frame = windows.empty() ? nullptr : windows.front().unit->getScoreView()->getScoreFrame();
            return settled() && shownNoteOf(frame, parts[part], 0);
        },
        "the score window to show the parts");
}

void ScoreTwinRun::take(const std::function<raster::PixelMap()>& screen, const URect& on)
{
    // Flushed before the screen is read, so that waiting drawing is in the picture. The cut has
    // the rectangle's size, and a later take replaces an earlier one.
    server.flush();
    const raster::PixelMap all = screen();
    raster::PixelMap cut(on.getWidth(), on.getHeight(), 32);
    raster::copyBits(all, cut, raster::rect(on.left, on.top, on.right, on.bottom), cut.bounds(), raster::CopyMode::SrcCopy);
    picture_ = std::move(cut);
}

} // namespace lumetra::testing
