#pragma once
// The surround panner: a stereo input placed in a five-speaker field (front left, front
// right, centre, rear left, rear right) from a pan position x (0 left, 1 right) and y
// (0 front, 1 rear). The sum of both inputs is added to each output times its gain.
//
// Threads: the position is set on the main thread (from the view or from automation); each
// change publishes one whole gain record, and the audio thread takes the newest record at
// the start of a block, so no block mixes old and new gains.
#include "devices/audio/AOperator.h"

#include <array>
#include <atomic>

namespace lumetra {

class AMixerChannel;

class AOpSurround : public AOperator {
    LUMETRA_DECLARE_CLASS(AOpSurround, AOperator)
public:
    static constexpr int32_t kSpeakers = 5;
    using Gains = std::array<float, kSpeakers>;

    AOpSurround();
    explicit AOpSurround(const char* name);
    AOpSurround(const AOpSurround& other);
    CmObject* clone() const override { return new AOpSurround(*this); }

    // 0 x, 1 y, 2 z; any other 0.
    float getParameter(int32_t index) override;
    // 0 and 1 recompute the gains, 2 (z) does not; other indices are ignored. Unclamped.
    void setParameter(int32_t index, float value) override;
    bool process(int32_t slice) override;
    // The panner's window comes from its view, not from a standard editor.
    UView* createEditor() override { return nullptr; }
    AOperator* createInstance() override;
    bool initialise() override;
    virtual int32_t getSpeakerArrangementKind() const { return 3; }
    virtual int32_t getInputPairs() const { return 1; }
    virtual void computeGains();

    // The gains as last computed (main thread).
    const Gains& getGains() const { return current_; }
    // The program's surround panner, the one channels are linked to: the first registered
    // surround operator. When none is and `make` is set, one named "Surround Panner" joins
    // the registry's container (which registers it); null without a container.
    static AOpSurround* sharedPanner(bool make);
    // Routes a channel into the shared panner (made when needed): the channel's instance;
    // null when there is no operator graph to hold a panner.
    static AOperator* linkToSharedPanner(AMixerChannel* channel, bool stereo);
    // Surround operators initialised so far in this process.
    static int32_t getInitialisedCount();
    // The gains of a position: computed in double, stored as float.
    static Gains gainsFor(float x, float y);

private:
    void publish(const Gains& gains);

    float x_ = 0.5f;
    float y_ = 0.0f;
    float z_ = 0.0f;
    // A triple buffer: the main thread fills records_[written_] and swaps it into the
    // middle; the audio thread swaps the middle out when it is marked fresh.
    Gains current_{};
    Gains records_[3];
    int32_t written_ = 0; // main thread
    int32_t reading_ = 1; // audio thread
    std::atomic<int32_t> middle_{2}; // index, plus kFresh when not yet taken
};

void registerSurroundOperatorClasses();

} // namespace lumetra
