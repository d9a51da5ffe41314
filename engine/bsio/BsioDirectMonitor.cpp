// Direct (hardware) input monitoring through the driver's set-input-monitor future call.

#include "engine/bsio/BsioHost.h"

namespace lumetra {

namespace {
bool monitorsInput(int32_t state) { return state == 1 || state == 3; }
} // namespace

// Gain is a quarter of full scale per unit of summed level, and pan is the right side's share of
// that sum. Left 0.25 with right 0.75 gives sum 1.0, gain 536870911 and pan 1610612735; a sum of
// 4.0 reaches the largest gain word.
void BsioHost::monitorWords(float left, float right, int32_t* gain, int32_t* pan)
{
    const double sum = double(left) + double(right);
    // Levels above +12 dB in sum would overflow the gain word: clamp to its largest value.
    double g = 2147483647.0 * 0.25 * sum;
    // The negated test turns a NaN gain into 0 as well as a negative one.
    if (!(g > 0))
        g = 0;
    if (g > 2147483647.0)
        g = 2147483647.0;
    *gain = int32_t(g);
    // A zero sum has no left-right ratio to divide out, so the pan goes to the centre.
    if (sum == 0) {
        *pan = kBsioMonitorPanCentre;
    } else {
        double p = 2147483647.0 * double(right) / sum;
        // Levels of opposite sign push the ratio outside 0 to 1: left -0.5 with right 1.0 gives
        // 2.0, held here at full scale.
        p = p < 0 ? 0 : (p > 2147483647.0 ? 2147483647.0 : p);
        *pan = int32_t(p);
    }
}

// The message addresses the driver input of input record `input`; switch-on and switch-off
// of one input always name the same record.
bool BsioHost::sendMonitor(int32_t input, int32_t output, int32_t gain, int32_t state, int32_t pan)
{
    if (!driver_ || !driver_->future || input < 0 || input >= kBsioMaxChannels)
        return false;
    BsioInputMonitor m;
    m.input = inputs_[input].channel;
    m.output = output;
    m.gain = gain;
    m.state = state;
    m.pan = pan;
    return driver_->future(driver_->context, kBsioSetInputMonitor, &m) == kBsioSuccess;
}

// Asks the driver once, with a state 0 message that turns nothing on, and keeps the answer: 0 is
// not yet asked, 1 refused, 2 supported. A missing driver or future call is kept as 1.
bool BsioHost::canDirectMonitor()
{
    if (directMonitorSupport_ == 0) {
        BsioInputMonitor m;
        m.input = 0;
        m.output = 0;
        m.gain = kBsioMonitorGainUnity;
        m.state = 0;
        m.pan = kBsioMonitorPanCentre;
        const bool ok = driver_ && driver_->future &&
                        driver_->future(driver_->context, kBsioSetInputMonitor, &m) == kBsioSuccess;
        directMonitorSupport_ = ok ? 2 : 1;
    }
    return directMonitorSupport_ == 2;
}

void BsioHost::switchMonitorsOff()
{
    for (int32_t i = 0; i < activeInputs_; ++i) {
        BsioChannelRecord& r = inputs_[i];
        if (!r.monitoring)
            continue;
        // The message is built from the record's stored output, gain and pan, so the record is
        // reset only after the driver has accepted it.
        if (!sendMonitor(i, r.monitorOutput, r.monitorGain, 0, r.monitorPan))
            break;
        r.resetMonitor();
    }
}

// With force, the work is repeated even when the state is unchanged. The driver is probed only on
// a change from off to on.
bool BsioHost::setDirectMonitoring(bool on, bool force)
{
    if (!loaded_)
        return false;
    if (on && !directMonitoring_ && !canDirectMonitor())
        return false;
    if (on == directMonitoring_ && !force)
        return true;
    if (!on)
        switchMonitorsOff();
    // Once this is false, the rebuild below returns true at once, so switching off reports success
    // whatever the driver answered.
    directMonitoring_ = on;
    return rebuildDirectMonitors();
}

// Works in two passes: channels first write their settings into the input records, then each
// monitoring record is sent once. When two channels share an input, the higher-numbered one
// overwrites the other's settings.
bool BsioHost::rebuildDirectMonitors()
{
    if (!directMonitoring_)
        return true;
    for (int32_t c = 0; c < kBsioPlaybackChannels; ++c) {
        if (!channelPool_ || !monitorsInput(channelPool_->monitorState(c))) {
            channelDirectMonitor_[c] = 0;
            continue;
        }
        channelDirectMonitor_[c] = 1;
        const int32_t in = int32_t(channelInput_[c]);
        if (in >= activeInputs_)
            continue;
        const bool linked = channelPool_->firstOfLinkedPair(c) && c + 1 < kBsioPlaybackChannels;
        float l = 0, r = 0;
        channelPool_->channelLevels(c, &l, &r);
        // For a linked pair the right level comes from the second channel. Levels (1, 0) and (0,
        // 1) combine to 1 and 1: half of full scale for both gain and pan.
        if (linked) {
            float partnerLeft = 0;
            channelPool_->channelLevels(c + 1, &partnerLeft, &r);
        }
        int32_t gain, pan;
        monitorWords(l, r, &gain, &pan);
        const int32_t out = channelPool_->outputIndex(c);
        const int32_t count = linked && in + 1 < activeInputs_ ? 2 : 1;
        for (int32_t k = 0; k < count; ++k) {
            BsioChannelRecord& rec = inputs_[in + k];
            rec.monitoring = 1;
            rec.monitorGain = gain;
            rec.monitorPan = pan;
            rec.monitorChannel = c;
            rec.monitorOutput = outputChannel(out + k);
        }
    }
    for (int32_t i = 0; i < activeInputs_; ++i) {
        const BsioChannelRecord& rec = inputs_[i];
        if (!rec.monitoring)
            continue;
        if (!sendMonitor(i, rec.monitorOutput, rec.monitorGain, 1, rec.monitorPan)) {
            // This calls back into the rebuild, but with the flag already false, so the recursion
            // ends there.
            setDirectMonitoring(false, false);
            return false;
        }
    }
    return true;
}

// The right level comes last, after both outputs. The right output is only range-checked; the
// message names the left output, and pan carries the balance.
void BsioHost::setChannelDirectMonitor(int32_t channel, float left, int32_t leftOutput, int32_t rightOutput,
                                       float right)
{
    if (channel < 0 || channel >= kBsioPlaybackChannels || leftOutput < 0 || leftOutput >= activeOutputs_ ||
        rightOutput < 0 || rightOutput >= activeOutputs_ || !directMonitoring_)
        return;
    const int32_t in = int32_t(channelInput_[channel]);
    if (in >= activeInputs_)
        return;
    BsioChannelRecord& rec = inputs_[in];
    if (channelPool_ && monitorsInput(channelPool_->monitorState(channel))) {
        int32_t gain, pan;
        monitorWords(left, right, &gain, &pan);
        const int32_t out = outputChannel(leftOutput);
        if (rec.monitoring && rec.monitorGain == gain && rec.monitorPan == pan && rec.monitorOutput == out &&
            rec.monitorChannel == channel)
            return;
        // The switch-on names only the new output, so the old one is switched off first with its
        // stored settings.
        if (rec.monitorOutput != out && rec.monitorOutput >= 0)
            sendMonitor(in, rec.monitorOutput, rec.monitorGain, 0, rec.monitorPan);
        // The record is filled in before sending, so that if the driver refuses, the general
        // switch-off finds this input among the monitoring ones.
        rec.monitoring = 1;
        rec.monitorGain = gain;
        rec.monitorPan = pan;
        rec.monitorOutput = out;
        rec.monitorChannel = channel;
        channelDirectMonitor_[channel] = 1;
        if (!sendMonitor(in, out, gain, 1, pan))
            setDirectMonitoring(false, false);
    } else if (rec.monitoring && rec.monitorChannel == channel) {
        // Reached only for the channel that owns the record; another channel sharing the input
        // leaves its monitoring alone.
        sendMonitor(in, rec.monitorOutput, rec.monitorGain, 0, rec.monitorPan);
        rec.resetMonitor();
        channelDirectMonitor_[channel] = 0;
    }
}

bool BsioHost::setChannelInput(int32_t channel, int32_t input)
{
    if (channel < 0 || channel >= kBsioPlaybackChannels || input < 0 || input >= activeInputs_)
        return false;
    if (int32_t(channelInput_[channel]) == input)
        return true;
    channelInput_[channel] = uint32_t(input);
    if (directMonitoring_ && channelPool_ && monitorsInput(channelPool_->monitorState(channel))) {
        channelDirectMonitor_[channel] = 1;
        // The old record is found by its owning channel, since the channel's input entry already
        // names the new input.
        for (int32_t i = 0; i < activeInputs_; ++i) {
            BsioChannelRecord& old = inputs_[i];
            if (!old.monitoring || old.monitorChannel != channel)
                continue;
            if (!sendMonitor(i, old.monitorOutput, old.monitorGain, 0, old.monitorPan))
                return false;
            old.resetMonitor();
            break;
        }
    }
    // With no owner, the record cannot match as unchanged in setChannelDirectMonitor, so the next
    // call there sends a fresh switch-on.
    inputs_[input].monitorChannel = -1;
    inputs_[input].monitorOutput = -1;
    if (channelPool_)
        channelPool_->rearmRecording(channel);
    return true;
}

// An out-of-range channel gives 0, which is also a valid input index.
int32_t BsioHost::channelInput(int32_t channel) const
{
    return (channel >= 0 && channel < kBsioPlaybackChannels) ? int32_t(channelInput_[channel]) : 0;
}

} // namespace lumetra
