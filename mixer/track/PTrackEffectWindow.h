#pragma once
// The channel settings window: the track mixer's common control strip, the channel's own
// strip and, for an audio channel, its inserts, equaliser and sends side by side. One
// window shows one channel and follows the mixer's selection; the containers are kept
// while the kind of channel stays and rebuilt when it changes. The window counts itself
// once as a channel-meter client of the audio channel's mixer while it shows one.

#include <cstdint>

#include "mixer/model/PMixerChannel.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class PChannelView;
class PMixerDevice;

class PTrackEffectWindow : public UDocWindow, public PMixerSettingsWindow {
    LUMETRA_DECLARE_CLASS(PTrackEffectWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x23F2;
    static constexpr int32_t kBackgroundColor = 10;
    static constexpr int32_t kCommonType = 1003;
    static constexpr int32_t kStripType = 1001;
    static constexpr int32_t kInsertsType = 1004;
    static constexpr int32_t kSendsType = 1005;
    static constexpr int32_t kEqType = 1006;

    // By class name: empty.
    PTrackEffectWindow() = default;
    // Shown at once with the channel.
    explicit PTrackEffectWindow(PMixerChannel* channel);
    ~PTrackEffectWindow() override;

    PMixerChannel* getChannel() const { return channel_; }
    void setChannel(PMixerChannel* channel);
    bool handleMessage(FMessage* message) override;
    bool onKeyDown(const UKeyCode& key) override;
    void closeWindow() override { close(); }

    // The parts in their left-to-right order (1003, the channel's strip, 1004, 1006, 1005).
    UView* getChannelView() const { return channelView_; }
    PChannelView* getContainer(int32_t viewType) const;
    bool isMetering() const { return meteringDevice_ != nullptr; }

    // The channel's settings window, brought to the front or made (the ZOV channel's and
    // the MIDI channel's view of kind 0).
    static UView* open(PMixerChannel& channel);
    // A MIDI channel's edit switch: an open window is taken over (takeOverOpen), a new
    // one opened (newWindow), or the channel's own one brought to the front.
    static UView* openFor(PMixerChannel& channel, bool takeOverOpen, bool newWindow);
    // Installs that maker for the ZOV channels, and lets the MIDI mixer's selection move an
    // open window.
    static void install();

private:
    void build(PMixerChannel* channel);
    void layOut(PMixerChannel* channel);
    void setMetering(PMixerDevice* device);
    void addContextItems(FMessage* message);

    PMixerChannel* channel_ = nullptr; // retained
    UView* channelView_ = nullptr;     // a child
    PChannelView* common_ = nullptr;   // children
    PChannelView* inserts_ = nullptr;
    PChannelView* sends_ = nullptr;
    PChannelView* eq_ = nullptr;
    PMixerDevice* meteringDevice_ = nullptr; // the mixer counting this window
};

void registerTrackEffectWindowClass();

} // namespace lumetra
