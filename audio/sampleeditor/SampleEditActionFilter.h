#pragma once
// The sample editor window's undo scope: the project's actions whose commands change one of
// the clips the window has shown, or, while an audio event is edited, one of those clips'
// own events (hitpoints, markers, regions). An action that changes a track event is never
// the editor's while it edits an audio event. The clip list only grows.

#include <vector>

#include "framework/GAction.h"

namespace lumetra {

class MEvent;
class PAudioClip;

class SampleEditActionFilter : public GActionFilter {
public:
    // Neither is retained: the window goes before its clips and its event.
    SampleEditActionFilter(PAudioClip* clip, MEvent* event);
    bool accept(GAction* action) override;
    void addClip(PAudioClip* clip);
    const std::vector<PAudioClip*>& getClips() const { return clips_; }

private:
    std::vector<PAudioClip*> clips_;
    MEvent* event_;
};

} // namespace lumetra
