// The program's audio CD grabber: one for the process, made at start-up, so that the menus
// offer "Audio CD..." and the import dialog has a grabber to drive; its tracks play through
// the engine's stream player.
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"
#include "project/app/PAppMenus.h"
#include "zovhost/player/AudioStreamPlayer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// The disc's 16-bit stereo frames (big-endian by then) as the stream player's planar floats.
class StreamCDPlayer final : public AudioCDPreviewPlayer {
public:
    explicit StreamCDPlayer(AudioStreamPlayer* player) : player_(player) {}
    ~StreamCDPlayer() override
    {
        player_->close();
        player_->release();
    }
    bool play(int64_t frames, const void* buffer) override
    {
        planar_.resize(size_t(frames) * 2);
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        for (int64_t f = 0; f < frames; ++f)
            for (int64_t c = 0; c < 2; ++c) {
                const uint8_t* at = bytes + (f * 2 + c) * 2;
                planar_[size_t(c * frames + f)] = float(int16_t(uint16_t(at[0] << 8 | at[1]))) / 32768.0f;
            }
        failed_ = failed_ || player_->isStopped() || player_->writeFrames(frames, planar_.data()) < 0;
        return !failed_;
    }
    int64_t playedFrames() override { return std::max<int64_t>(player_->getPosition() - player_->getLatency(), 0); }
    void stop(bool immediately) override
    {
        // A player that took no more (the output stood still) has nothing to play out.
        if (immediately || failed_)
            player_->stop();
        else
            player_->drain();
    }

private:
    AudioStreamPlayer* player_; // one reference
    std::vector<float> planar_;
    bool failed_ = false;
};

std::unique_ptr<AudioCDPreviewPlayer> makeStreamCDPlayer()
{
    AudioStreamPlayer* player = createStreamPlayer(int32_t(AudioCDGrabber::kSampleRate), 2);
    if (!player)
        return nullptr;
    // Read-write: the grabber writes, the engine's output plays.
    if (!player->openInMode(3)) {
        player->release();
        return nullptr;
    }
    return std::make_unique<StreamCDPlayer>(player);
}

} // namespace

void registerAudioCDHooks()
{
    // Kept until the process ends; the grabber's end waits for a run that still goes.
    static LinuxAudioCDGrabber* const grabber = new LinuxAudioCDGrabber;
    (void)grabber;
    LinuxAudioCDGrabber::setPlayerMaker(&makeStreamCDPlayer);
    PAppMenuSources sources = appMenuSources();
    sources.hasAudioCDGrabber = &PAudioCDGrabbingDialog::isAvailable;
    setAppMenuSources(sources);
}

} // namespace lumetra
