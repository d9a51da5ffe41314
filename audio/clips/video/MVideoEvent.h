#pragma once
// A video event places a video clip on the video track: a start, a length and an offset
// into the clip, in seconds of its parent node. It cannot be muted. Its size and value
// limits keep the event inside the clip's pictures.

#include "model/MEvent.h"

namespace lumetra {

class PVideoClip;

class MVideoEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MVideoEvent, MEvent)
public:
    // No clip; start, length and offset 0.
    MVideoEvent();
    // The same clip, start, length and offset; the flags of a new event, no parent.
    MVideoEvent(const MVideoEvent& other);
    ~MVideoEvent() override;
    CmObject* clone() const override { return new MVideoEvent(*this); }

    MDataNode* getParentNode() const override { return parentNode_; }
    void setParentNode(MDataNode* node) override { parentNode_ = node; }
    // The clip (a PVideoClip), retained, with this event as one of its users.
    MDataNode* getNode() const override;
    bool setNode(MDataNode* node) override;
    PVideoClip* getClip() const { return clip_; }

    void setStart(double value) override { start_ = value; }
    double getStart() const override { return start_; }
    void setLength(double value) override { length_ = value; }
    double getLength() const override { return length_; }
    void setOffset(double value) override { offset_ = value; }
    double getOffset() const override { return offset_; }

    // Handed to the clip; unhandled without one.
    bool handleMessage(FMessage* message) override;
    // flag set: the content keeps its place while an edge moves; clear: it moves with
    // the edge dragged. Both keep the event within the clip's length.
    bool getSizeLimits(const MContext& context, int32_t flag, double& earliestStart, double& latestStart,
                       double& earliestEnd, double& latestEnd) override;
    // The offset: 0 to the clip's length less the event's.
    bool getValueLimits(const MContext& context, double& minimum, double& maximum) override;

    // The clip's length in seconds: its frames at its frame rate; 0 without a clip.
    double getClipLength() const;

private:
    MDataNode* parentNode_ = nullptr;
    PVideoClip* clip_ = nullptr;
    double start_ = 0.0;
    double length_ = 0.0;
    double offset_ = 0.0;
};

void registerVideoEventClasses();

} // namespace lumetra
