#pragma once
// PAudioFilePreviewer: plays a whole audio clip's file, looped, for the pool's and the file
// dialogs' previews. It puts one AFileRenderer into the root graph in front of the master
// and, while it plays, keeps the master insert effects switched off.
#include "model/PPreviewer.h"
#include "zovhost/player/MasterPreviewSlot.h"

namespace lumetra {

class AFileRenderer;
class AOperator;

class PAudioFilePreviewer : public PPreviewer {
    LUMETRA_DECLARE_CLASS(PAudioFilePreviewer, PPreviewer)
public:
    PAudioFilePreviewer() = default;
    // The clone plays nothing of its own.
    PAudioFilePreviewer(const PAudioFilePreviewer& other) : PPreviewer(other) {}
    ~PAudioFilePreviewer() override;
    CmObject* clone() const override { return new PAudioFilePreviewer(*this); }

    // Whole clips only: a start or length of 1 or more answers false.
    bool playClip(PMediaDescriptor* item, int32_t start, int32_t length, CmObject* client) override;
    bool startRange(PMediaDescriptor* item, int32_t start, int32_t length, CmObject* client) override
    {
        return playClip(item, start, length, client);
    }
    bool startRenderAt(PMediaDescriptor*, int32_t) override { return false; }
    bool startRender(PMediaDescriptor*) override { return false; }
    bool stop() override;
    bool setPaused(bool pause) override;
    void setLooping(bool) override {}
    // Frames played since the start (looped); -1 without a preview.
    double getPosition() const override;
    void setPosition(double frames) override;
    bool setVolume(double volume) override;

    AFileRenderer* getRenderer() const { return renderer_; }
    bool switchedEffectsOff() const { return slot_.switchedInsertsOff(); }

private:
    void removeRenderer();

    AFileRenderer* renderer_ = nullptr;
    AOperator* channel_ = nullptr; // the renderer as listed in the root graph
    MasterPreviewSlot slot_;
};

void registerFilePreviewerClasses();

} // namespace lumetra
