#pragma once
// What a slip or size drag of an audio event does besides the drag: the
// audition of the audio at the moved edge, and the sync point's time in the
// transport display during a slip in edit mode.

#include "framework/editors/GManipulator.h"

namespace lumetra {

class MAudioEvent;
class MContext;
class MEvent;
class PPreviewer;

class PAuditionHook : public GManipulationHook {
    LUMETRA_DECLARE_CLASS(PAuditionHook, GManipulationHook)
public:
    // The studio's "PAudioClip" previewer plays, for an audio event whose clip is
    // present; otherwise the hook stays silent.
    PAuditionHook(MContext* context, MEvent* event, bool atEnd);
    PAuditionHook(const PAuditionHook& other);
    ~PAuditionHook() override;
    CmObject* clone() const override { return new PAuditionHook(*this); }

    // State 1 starts playing the clip at the edge, 2 moves there, 3 stops.
    void onStep(GManipulator* manipulator, const UPoint& point) override;
    void step(GManipulator* manipulator, const UPoint& point) { onStep(manipulator, point); }

    PPreviewer* getPreviewer() const { return previewer_; }
    MAudioEvent* getEvent() const { return event_; }
    bool isAtEnd() const { return atEnd_; }

private:
    double edgeFrames() const;
    void dropPreviewer();

    MAudioEvent* event_ = nullptr;    // not owned
    PPreviewer* previewer_ = nullptr; // retained
    bool atEnd_ = false;
};

class PAESlipEditModeHook : public GManipulationHook {
    LUMETRA_DECLARE_CLASS(PAESlipEditModeHook, GManipulationHook)
public:
    PAESlipEditModeHook(MAudioEvent* event = nullptr, MContext* context = nullptr, double lastShown = -1.0);
    PAESlipEditModeHook(const PAESlipEditModeHook& other);
    ~PAESlipEditModeHook() override;
    CmObject* clone() const override { return new PAESlipEditModeHook(*this); }

    // The sync point's project time goes to the transport display when it
    // changed.
    void onStep(GManipulator* manipulator, const UPoint& point) override;
    void step(GManipulator* manipulator, const UPoint& point) { onStep(manipulator, point); }
    double getLastShown() const { return lastShown_; }

private:
    MAudioEvent* event_ = nullptr; // not owned
    MContext* context_ = nullptr;  // retained
    double lastShown_ = -1.0;
};

// The studio's audio previewer ("PAudioClip"), or none.
PPreviewer* findAudioPreviewer();

void registerAudioEventHookClasses();

} // namespace lumetra
