#pragma once

#include "platform/raster/PixelMap.h"
#include "platform/raster/Geometry.h"
#include "platform/ui/Backend.h"
#include "project/app/tests/AppMenuScenes.h"
#include "ui/draw/UGeometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {
class MMidiPartEvent;
class PApplication;
class PArrangement;
class ScoreFrame;
namespace ui {
class HeadlessBackend;
class WindowServer;
}
}

namespace lumetra::testing {

// A score twin's program on an imported trio, run stage by stage on either backend: the
// program, its three parts, the score frame a stage finds, the wait for what the next stage
// needs (a minute on the host's clock) and the input both backends take.
class ScoreTwinRun {
public:
    ScoreTwinRun(ui::WindowServer& server, ui::HeadlessBackend* script, const std::string& project);
    ~ScoreTwinRun();
    ScoreTwinRun(const ScoreTwinRun&) = delete;
    ScoreTwinRun& operator=(const ScoreTwinRun&) = delete;

    // Runs the stages once the imported parts are shown; answers the picture a stage took, or
    // 1 x 1 when none was taken.
    raster::PixelMap run(const std::vector<std::function<void()>>& stages);
    // The next stage waits for `condition`.
    void expect(std::function<bool()> condition, const char* what);
    // The score window shows its score with nothing left to build or update.
    bool settled() const;
    uint32_t ticks() const;
    // A click at the point; with `shift`, Shift goes down before it (and up only by `shiftKey`).
    void click(raster::Point where, bool shift = false);
    void click(UPoint at, bool shift = false) { click(raster::pt(at.x, at.y), shift); }
    void shiftKey(ui::HostInput::Kind kind, uint32_t when);
    // The mouse moves to the point, no button held.
    void moveTo(UPoint at);
    static void perform(const char* category, const char* name);
    // "Open Scores" on the selected parts; the next stage waits for the window to show the
    // first note of `part`.
    void openScores(size_t part);
    // Takes the picture of the desktop's rectangle.
    void take(const std::function<raster::PixelMap()>& screen, const URect& on);

    ui::WindowServer& server;
    PArrangement* document = nullptr;
    std::vector<MMidiPartEvent*> parts;
    ScoreFrame* frame = nullptr;

private:
    std::function<void(const ui::HostInput&)> feed_;
    PApplication* application_ = nullptr;
    std::optional<raster::PixelMap> picture_;
    TwinWait wait_;
    std::function<bool()> until_;
};

} // namespace lumetra::testing
