#pragma once
// AOpProcess: the "Previewer" operator a stream player puts into the root graph. Each slice
// it adds one slice of the player's rings to its outputs (output i takes channel
// i mod channels), or nothing while the rings hold less than a slice, except while the
// player drains. It adds rather than copies, so whatever else feeds the master is kept.
#include "devices/audio/AOperator.h"

namespace lumetra {

class ZOVAudioStreamPlayer;

class AOpProcess : public AOperator {
    LUMETRA_DECLARE_CLASS(AOpProcess, AOperator)
public:
    AOpProcess();
    AOpProcess(const char* name, ZOVAudioStreamPlayer* player, int32_t sliceLength, int32_t outputs, int32_t inputs);
    AOpProcess(const AOpProcess& other);
    CmObject* clone() const override { return new AOpProcess(*this); }

    using AOperator::resume;
    bool process(int32_t slice) override;
    void resume() override;
    AOperator* createInstance() override;
    bool initialise() override;

    int32_t getSliceLength() const { return sliceLength_; }
    ZOVAudioStreamPlayer* getPlayer() const { return player_; }

private:
    ZOVAudioStreamPlayer* player_ = nullptr;
    int32_t sliceLength_ = 0;
    int32_t outputCount_ = 2;
    int32_t inputCount_ = 0;
};

void registerStreamPlayerClasses();

} // namespace lumetra
