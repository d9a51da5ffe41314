// The driver's channels in the host bus model: which outputs and inputs are active (in
// pairs), the driver channel each output plays on, names and output gains, the input each
// audio channel records from, and the commit that hands the channel list to the driver.

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/VolumeTable.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/dialogs/Alerts.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/busses/AHostBusses.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace lumetra {

namespace {

// The number is attached directly to these words, so "BUS " and "IN " carry their own trailing
// space. The side marks bring a leading one, because they follow a finished name.
UTranslatedString kBusName{"BUS "};
UTranslatedString kInputName{"IN "};
UTranslatedString kNoInput{"No Input"};
UTranslatedString kLeftSide{" L"};
UTranslatedString kRightSide{" R"};
UTranslatedString kOutputsInUse{"Some channels, sends, or effects refer to this bus. Remap them?"};
UTranslatedString kInputsInUse{"Some channel input buses refer to this bus. Remap them?"};
UTranslatedString kNotWhileRecording{"Not while recording, please."};
UTranslatedString kRemap{"Remap"};
UTranslatedString kCancel{"Cancel"};
UTranslatedString kOK{"OK"};

// Clears the lowest bit, giving the left channel of a pair: 5 becomes 4 and 4 stays. A negative
// value stays negative (-1 becomes -2), so callers may round first and check the range afterwards.
constexpr int32_t even(int32_t x) { return x & ~1; }

AEngineInterface& engine() { return *AEngineInterface::instance(); }

// True when the user chose "Remap".
bool askRemap(UTranslatedString& message) {
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::caution;
    request.message = message.getText();
    request.buttons = {kRemap.getText(), kCancel.getText()};
    return dialogs::alertBackend().run(request).button == 1;
}

void noteNotWhileRecording() {
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = kNotWhileRecording.getText();
    request.buttons = {kOK.getText()};
    dialogs::alertBackend().run(request);
}

// The number's decimal digits, written into digits, without the formatter: every start
// names 256 inputs and outputs.
std::string_view decimal(int32_t number, char (&digits)[16]) {
    // Sixteen characters hold any int32_t, whose longest form, -2147483648, takes 11, so the
    // conversion cannot run out of room. No terminator is written: the view's length marks the
    // end, and the view is valid only as long as the caller's buffer.
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return {digits, size_t(end - digits)};
}

} // namespace

void AHostBusses::appendNumber(CmStr& text, int32_t number) {
    char digits[16];
    const std::string_view shown = decimal(number, digits);
    text.append(shown.data(), int32_t(shown.size()));
}

namespace {

// The translated word and the number put together first, then stored at once: every start
// names 256 inputs and outputs, twice.
void assignNumbered(CmStr& text, UTranslatedString& word, int32_t number) {
    const char* prefix = word.getText();
    std::string name(prefix ? prefix : "");
    char digits[16];
    name.append(decimal(number, digits));
    text.assign(name.c_str(), int32_t(name.size()));
}

} // namespace

// Both outputs of a pair get the same number, since output / 2 + 1 gives 2 for outputs 2 and 3.
// getOutputName adds the side that tells them apart.
void AHostBusses::setDefaultOutputName(int32_t output) { assignNumbered(outputNames_[output], kBusName, output / 2 + 1); }

void AHostBusses::setDefaultInputName(int32_t input) { assignNumbered(inputNames_[input], kInputName, input + 1); }

// --- Counts and lookups ----------------------------------------------------------------------

int32_t AHostBusses::activeOutputs() const {
    int32_t count = 0;
    for (int32_t i = 0; i < outputCount_; ++i)
        count += outputActive_[i] != 0 ? 1 : 0;
    return count;
}

int32_t AHostBusses::getActiveOutputCount() { return activeOutputs(); }

int32_t AHostBusses::getActiveInputCount() const {
    int32_t count = 0;
    for (int32_t i = 0; i < inputCount_; ++i)
        count += inputActive_[i] != 0 ? 1 : 0;
    return count;
}

// Translates an ordinal among the active outputs into an output number. n is counted down at
// active entries only: with outputs 0, 1, 4 and 5 active, n = 2 passes 0 and 1 and stops at 4. A
// negative or too large n yields 0, which is also a valid output, so compare n with the active
// count first where the difference matters.
int32_t AHostBusses::getActiveOutputChannel(int32_t n) const {
    for (int32_t i = 0; i < outputCount_ && n >= 0; ++i)
        if (outputActive_[i] != 0 && n-- == 0)
            return i;
    return 0;
}

// The inverse of getActiveOutputChannel: output 4 has ordinal 2 when 0, 1, 4 and 5 are active. An
// inactive or out-of-range output reports 0, the same as the first active one, so ask while the
// flag is set.
int32_t AHostBusses::getOutputOrdinal(int32_t output) const {
    if (output < 0 || output >= outputCount_ || outputActive_[output] == 0)
        return 0;
    int32_t ordinal = 0;
    for (int32_t i = 0; i < output; ++i)
        ordinal += outputActive_[i] != 0 ? 1 : 0;
    return ordinal;
}

// Unlike the output lookup, a missing ordinal gives -1 here. deactivateInputPair depends on that:
// -1 matches neither channel of a pair, whereas 0 would be taken for the first input.
int32_t AHostBusses::getActiveInput(int32_t n) {
    for (int32_t i = 0; i < inputCount_ && n >= 0; ++i)
        if (inputActive_[i] != 0 && n-- == 0)
            return i;
    return -1;
}

int32_t AHostBusses::getInputOrdinal(int32_t input) const {
    if (input < 0 || input >= inputCount_ || inputActive_[input] == 0)
        return 0;
    int32_t ordinal = 0;
    for (int32_t i = 0; i < input; ++i)
        ordinal += inputActive_[i] != 0 ? 1 : 0;
    return ordinal;
}

bool AHostBusses::isOutputActive(int32_t output) const {
    return output >= 0 && output < outputCount_ && outputActive_[output] != 0;
}

bool AHostBusses::isInputActive(int32_t input) const {
    return input >= 0 && input < inputCount_ && inputActive_[input] != 0;
}

int32_t AHostBusses::getOutputMap(int32_t output) const {
    return output >= 0 && output < kDriverChannels ? outputMap_[output] : -1;
}

uint16_t AHostBusses::getOutputGain(int32_t output) const {
    return output >= 0 && output < kDriverChannels ? outputGains_[output] : 0;
}

int32_t AHostBusses::getChannelMapping(int32_t channel) {
    return channel >= 0 && channel < kAudioChannels ? inputAssignment_[channel] : 0;
}

// --- Outputs -------------------------------------------------------------------------------

bool AHostBusses::activateOutputPair(int32_t output) {
    checkThread();
    if (output < 0 || output >= outputCount_)
        return false;
    const int32_t p = even(output);
    const bool hasRight = p + 1 < outputCount_;
    if (outputActive_[p] != 0 && (!hasRight || outputActive_[p + 1] != 0))
        return true;
    outputActive_[p] = 1;
    if (hasRight)
        outputActive_[p + 1] = 1;
    // Taken after the flags are set, because an inactive output would report 0. Adding pair 2/3 to
    // active 0, 1, 4 and 5 records 2, the ordinal at which the new pair now sits.
    outputAdded_ = getOutputOrdinal(p);
    addedCount_ = 2;
    dirty_ = 1;
    return true;
}

bool AHostBusses::deactivateOutputPair(int32_t output, bool quiet) {
    checkThread();
    // The first pair cannot be switched off; remapped routes fall back to ordinal 0 and need it to
    // stay.
    if (output < 2 || output >= outputCount_)
        return false;
    const int32_t p = even(output);
    const bool hasRight = p + 1 < outputCount_;
    if (outputActive_[p] == 0 && (!hasRight || outputActive_[p + 1] == 0))
        return true;
    outputRemoved_ = getOutputOrdinal(outputActive_[p] != 0 ? p : p + 1);
    removedCount_ = 2;

    // A destination d below A is a user of the pair when its output lies on the pair.
    const int32_t active = activeOutputs();
    // Outputs, bus outputs and sends hold ordinals, so each is resolved to an output number before
    // it is compared. A send holds its output ordinal plus kSends. With 0, 1, 4 and 5 active,
    // output 2 and send kSends + 2 both lie on pair 4/5.
    auto onPair = [&](int32_t d) { return d >= 0 && d < active && even(getActiveOutputChannel(d)) == p; };
    bool used = false;
    forEachRouteChannel([&](int32_t c) {
        used = used || onPair(outputs_[c]);
        for (int32_t k = 0; k < kSends; ++k)
            used = used || (sends_[c][k] >= kSends && onPair(sends_[c][k] - kSends));
    });
    for (int32_t k = 0; k < kBusOutputs; ++k)
        used = used || onPair(busOutputs_[k]);

    if (used) {
        if (!quiet && !askRemap(kOutputsInUse)) {
            outputRemoved_ = -1;
            return false;
        }
        // The remapping has to finish before the flags are cleared: onPair resolves ordinals
        // through them, and with the pair gone the same ordinal would name another output. A send
        // goes back to its default, the number of its own slot.
        forEachRouteChannel([&](int32_t c) {
            if (onPair(outputs_[c]))
                setChannelOutput(c, 0);
            for (int32_t k = 0; k < kSends; ++k)
                if (sends_[c][k] >= kSends && onPair(sends_[c][k] - kSends))
                    setChannelSend(c, k, k);
        });
        for (int32_t k = 0; k < kBusOutputs; ++k)
            if (onPair(busOutputs_[k]))
                setBusOutput(k, 0);
    }
    dirty_ = 1;
    outputActive_[p] = 0;
    if (hasRight)
        outputActive_[p + 1] = 0;
    return true;
}

bool AHostBusses::assignOutputPair(int32_t output, int32_t driverChannel) {
    checkThread();
    const int32_t q = even(driverChannel);
    const int32_t p = even(output);
    if (q < 0 || p < 0 || q >= outputCount_ || p >= outputCount_)
        return false;
    if (even(outputMap_[p]) == q)
        return true;
    int32_t j = -1;
    // Swaps rather than overwrites: the output pair that now plays on q takes over the old
    // channels of p, so a map without duplicates stays without them. From the identity map,
    // putting output 0 on channel 4 leaves outputs 4/5 on channels 0/1.
    for (int32_t i = 0; i < outputCount_; i += 2)
        if (outputMap_[i] == q) {
            j = i;
            break;
        }
    if (j < 0)
        return false;
    int16_t saved[kDriverChannels];
    std::memcpy(saved, outputMap_, sizeof saved);
    const int32_t old = even(outputMap_[p]);
    outputMap_[j] = int16_t(old);
    if (j + 1 < kDriverChannels)
        outputMap_[j + 1] = int16_t(old + 1);
    outputMap_[p] = int16_t(q);
    if (p + 1 < kDriverChannels)
        outputMap_[p + 1] = int16_t(q + 1);
    dirty_ = 1;
    if (!commit(false)) {
        std::memcpy(outputMap_, saved, sizeof saved);
        return false;
    }
    return true;
}

int32_t AHostBusses::countSharedName(bool output, const char* name, int32_t step, int32_t channel,
                                     int32_t& position) const {
    // Counts the driver channels that bear this exact name, visiting every step-th one, and notes
    // how many came before channel. position stays -1 when channel is not among those visited or
    // its name differs.
    int32_t sharing = 0;
    position = -1;
    const int32_t count = output ? outputCount_ : inputCount_;
    for (int32_t c = 0; c < count; c += step) {
        char other[33] = {};
        if (!engine().engineGetChannelName(output, c, other, nullptr) || std::strcmp(other, name) != 0)
            continue;
        if (c == channel)
            position = sharing;
        ++sharing;
    }
    return sharing;
}

bool AHostBusses::getOutputDriverName(int32_t output, CmStr& text, bool unique) const {
    text = "";
    if (output < 0 || output >= outputCount_)
        return false;
    char name[33] = {};
    if (!engine().engineGetChannelName(true, outputMap_[output], name, nullptr))
        return false;
    text = name;
    if (!unique)
        return true;
    int32_t position = -1;
    const int32_t sharing = countSharedName(true, name, 2, outputMap_[output], position);
    if (sharing >= 2 && position >= 0)
        text.format("%s %d+%d", name, int(2 * position + 1), int(2 * position + 2));
    return true;
}

bool AHostBusses::getOutputName(int32_t output, CmStr& text, bool withoutSide) const {
    text = "";
    if (output < 0 || output >= outputCount_ || outputNames_[output].isEmpty())
        return false;
    text = outputNames_[output];
    if (!withoutSide)
        text += (output & 1) == 0 ? kLeftSide.getText() : kRightSide.getText();
    return true;
}

void AHostBusses::setOutputName(int32_t output, const char* name) {
    checkThread();
    if (output < 0 || output >= outputCount_ || name == nullptr || *name == 0)
        return;
    // The next output gets the name as well, so naming the left output names the pair. Code that
    // names outputs one by one has to go upwards, or this second write would replace a name
    // already set.
    outputNames_[output] = name;
    if (output + 1 < outputCount_)
        outputNames_[output + 1] = name;
}

float AHostBusses::getOutputLevel(int32_t output) {
    if (!isOutputActive(output))
        return 0.0f;
    // Outputs are addressed with negative numbers, and the added 1 keeps ordinal 0 negative: it is
    // read as -1, ordinal 2 as -3.
    return engine().engineGetChannelMeter(-(getOutputOrdinal(output) + 1));
}

void AHostBusses::setOutputGain(int32_t output, uint16_t word) {
    checkThread();
    if (output < 0 || output >= kDriverChannels)
        return;
    outputGains_[output] = word;
    if (!isOutputActive(output))
        return;
    const int32_t p = even(output);
    const VolumeTable& table = VolumeTable::instance();
    // The table index is the low seven bits of the word's high byte: 0x6400 gives 100. Both sides
    // go out in one call, so changing one output sends its partner's stored gain again.
    const int32_t left = table.faderValue((outputGains_[p] >> 8) & 127);
    const int32_t right = table.faderValue((outputGains_[p + 1] >> 8) & 127);
    engine().engineSetChannelParameter(even(getOutputOrdinal(p)), 15, left, right, 0);
}

// --- Inputs --------------------------------------------------------------------------------

bool AHostBusses::activateInputPair(int32_t input) {
    checkThread();
    if (input < 0 || input >= inputCount_)
        return false;
    if (getActiveInputCount() >= kMaxActiveInputs)
        return false;
    if (isRecording()) {
        noteNotWhileRecording();
        return false;
    }
    const int32_t p = even(input);
    const bool hasRight = p + 1 < inputCount_;
    if (inputActive_[p] != 0 && (!hasRight || inputActive_[p + 1] != 0))
        return true;
    const bool someActive = getActiveInputCount() > 0;
    inputActive_[p] = 1;
    if (hasRight)
        inputActive_[p + 1] = 1;
    dirty_ = 1;
    // inputAssignment_ is not touched here; the ordinal tells the next commit which channels to
    // move. Adding inputs 2/3 to active 0, 1, 4 and 5 records 2, so a channel on ordinal 2 moves
    // to 4 and keeps recording from input 4.
    if (someActive)
        inputAdded_ = getInputOrdinal(p);
    return true;
}

bool AHostBusses::deactivateInputPair(int32_t input, bool quiet) {
    checkThread();
    const int32_t p = even(input);
    if (p < 0 || p + 1 >= inputCount_)
        return false;
    if (inputActive_[p] == 0 && inputActive_[p + 1] == 0)
        return true;
    if (isRecording()) {
        noteNotWhileRecording();
        return false;
    }
    const int32_t m = getInputOrdinal(inputActive_[p] != 0 ? p : p + 1);
    const int32_t channels = getChannelCount();
    auto recordsFromPair = [&](int32_t c) {
        const int32_t in = getActiveInput(inputAssignment_[c]);
        return in == p || in == p + 1;
    };
    bool used = false;
    if (inputActive_[p] != 0)
        for (int32_t c = 0; c < channels; ++c)
            used = used || recordsFromPair(c);
    if (used) {
        if (!quiet && !askRemap(kInputsInUse))
            return false;
        // Channels on the pair fall back to the first two ordinals, even channels to 0 and odd
        // ones to 1. This has to come before the next loop: after it, a lowered ordinal could
        // resolve to the pair being removed.
        for (int32_t c = 0; c < channels; ++c)
            if (recordsFromPair(c)) {
                inputAssignment_[c] = int16_t(c & 1);
                AChannelActivation::instance().setMonitor(c, false);
            }
    }
    // Ordinals above the removed pair close the gap. Removing inputs 2/3 from active 0 to 5 gives
    // m = 2, and ordinal 4 becomes 2, which is still input 4. With m = 0 the channels just
    // remapped come past again and keep c & 1.
    for (int32_t c = 0; c < channels; ++c)
        if (inputAssignment_[c] >= m)
            inputAssignment_[c] = int16_t(inputAssignment_[c] >= 2 ? inputAssignment_[c] - 2 : c & 1);
    dirty_ = 1;
    inputActive_[p] = inputActive_[p + 1] = 0;
    return true;
}

bool AHostBusses::getInputDriverName(int32_t input, CmStr& text, bool raw) const {
    text = "";
    if (input < 0 || input >= inputCount_)
        return false;
    char name[33] = {};
    if (!engine().engineGetChannelName(false, input, name, nullptr))
        return false;
    text = name;
    if (raw)
        return true;
    int32_t position = -1;
    const int32_t sharing = countSharedName(false, name, 1, input, position);
    if (sharing >= 2 && position >= 0) {
        text += ' ';
        appendNumber(text, position + 1);
    }
    return true;
}

bool AHostBusses::getInputName(int32_t input, CmStr& text) const {
    if (input < 0 || input >= inputCount_) {
        text.assignTranslated(kNoInput);
        return false;
    }
    text = inputNames_[input];
    return !text.isEmpty();
}

bool AHostBusses::getActiveInputName(int32_t n, CmStr& text) const {
    if (n < 0 || n >= getActiveInputCount()) {
        text.assignTranslated(kNoInput);
        return false;
    }
    return getInputName(const_cast<AHostBusses*>(this)->getActiveInput(n), text);
}

void AHostBusses::setInputName(int32_t input, const char* name) {
    checkThread();
    if (input >= 0 && input < inputCount_ && name != nullptr && *name != 0)
        inputNames_[input] = name;
}

bool AHostBusses::setChannelInput(int32_t channel, int32_t ordinal) {
    checkThread();
    if (isRecording() || ordinal < 0 || ordinal >= getActiveInputCount() || channel < 0 ||
        channel >= getChannelCount())
        return false;
    // The engine is asked first, and the table and AChannelActivation change only when it agrees,
    // so a refusal leaves the earlier assignment in force.
    if (!engine().engineSetChannelInput(channel, ordinal))
        return false;
    inputAssignment_[channel] = int16_t(ordinal);
    AChannelActivation::instance().inputChanged(channel, ordinal);
    return true;
}

// --- Commit and reset ------------------------------------------------------------------------

bool AHostBusses::reapplyInput(int32_t channel, int32_t ordinal) {
    if (isRecording() || ordinal < 0 || ordinal >= getActiveInputCount())
        return false;
    return setChannelInput(channel, ordinal);
}

void AHostBusses::reapplyAllRoutes() {
    forEachRouteChannel([&](int32_t c) {
        setChannelOutput(c, outputs_[c]);
        for (int32_t k = 0; k < kSends; ++k)
            setChannelSend(c, k, sends_[c][k]);
    });
}

void AHostBusses::reapplyBusOutputs() {
    for (int32_t k = 0; k < kBusOutputs; ++k)
        setBusOutput(k, even(busOutputs_[k]));
}

void AHostBusses::reapplyInputs() {
    const int32_t channels = getChannelCount();
    for (int32_t c = 0; c < channels; ++c)
        reapplyInput(c, inputAssignment_[c]);
}

bool AHostBusses::commit(bool force) {
    checkThread();
    if (hooks().prepareLinkChannels != nullptr)
        hooks().prepareLinkChannels();
    return commitOnce(force, true);
}

bool AHostBusses::commitOnce(bool force, bool mayRetry) {
    if (dirty_ == 0 && !force)
        return true;
    dirty_ = 0;

    // A driver with fewer than two outputs cannot get two: one retry, then on with what is
    // active.
    if (outputCount_ > 0 && activeOutputs() < 2 && mayRetry) {
        for (int32_t i = 0; i < outputCount_; ++i)
            outputActive_[i] = i < 2 ? 1 : 0;
        // Set again because the nested call is not forced and would otherwise return at once. Its
        // mayRetry is false, which ends the recursion when a one-output driver still counts fewer
        // than two.
        dirty_ = 1;
        return commitOnce(false, false);
    }

    // Inputs come first and outputs directly behind them, as the engine gets one array and two
    // counts. Inputs are listed by their own number, outputs by the driver channel they are mapped
    // to. Each kind has at most kDriverChannels entries, so twice that is enough.
    int32_t channels[2 * kDriverChannels];
    int32_t inputs = 0;
    for (int32_t i = 0; i < inputCount_; ++i)
        if (inputActive_[i] != 0)
            channels[inputs++] = i;
    int32_t outputs = 0;
    for (int32_t i = 0; i < outputCount_; ++i)
        if (outputActive_[i] != 0)
            channels[inputs + outputs++] = outputMap_[i];

    // From here to the restart and resume below there is no early return; one would leave the
    // transport stopped and the root container suspended. Without a stop hook wasRunning is false.
    const bool wasRunning = hooks().stopTransport != nullptr && hooks().stopTransport();
    AOperatorContainer* root = rootContainer();
    if (root != nullptr)
        root->suspend();

    const bool accepted = engine().engineSetActiveChannels(channels, inputs, outputs);

    shiftRoutes(true);

    // Done after the switch, because reapplyInput passes the raised ordinal to the engine, which
    // has been given the longer list only now. Cleared afterwards, or the next commit would move
    // the channels by two again.
    if (inputAdded_ >= 0) {
        const int32_t channelCount = getChannelCount();
        for (int32_t c = 0; c < channelCount; ++c)
            if (inputAssignment_[c] >= inputAdded_)
                reapplyInput(c, inputAssignment_[c] + 2);
        inputAdded_ = -1;
    }

    reapplyInputs();
    reapplyAllRoutes();
    reapplyBusOutputs();
    AChannelActivation::instance().refresh();

    if (hooks().restartTransport != nullptr)
        hooks().restartTransport(wasRunning);
    if (root != nullptr)
        root->resume();
    if (hooks().refreshMixer != nullptr)
        hooks().refreshMixer();
    return accepted;
}

void AHostBusses::resetToDefaults() {
    checkThread();
    int32_t inputs = 0, outputs = 0;
    engine().engineGetChannelCounts(inputs, outputs);
    inputCount_ = std::clamp(inputs, 0, kDriverChannels);
    outputCount_ = std::clamp(outputs, 0, kDriverChannels);
    dirty_ = 0;
    for (int32_t i = 0; i < kDriverChannels; ++i) {
        outputActive_[i] = inputActive_[i] = 0;
        outputMap_[i] = int16_t(i);
        outputGains_[i] = kDefaultGainWord;
    }
    outputActive_[0] = outputActive_[1] = 1;
    if (inputCount_ >= 2)
        inputActive_[0] = inputActive_[1] = 1;
    // Defaults are stored even where the engine refuses them (a strip it does not have yet):
    // a reset leaves no earlier route behind.
    for (int32_t c = 0; c < kRouteChannels; ++c) {
        resetRouteChannel(c);
        setChannelOutput(c, 0);
        for (int32_t k = 0; k < kSends; ++k)
            setChannelSend(c, k, k);
    }
    for (int32_t c = 0; c < kAudioChannels; ++c) {
        setChannelInput(c, c & 1);
        inputAssignment_[c] = int16_t(c & 1);
    }
    for (int32_t k = 0; k < kBusOutputs; ++k)
        busOutputs_[k] = 0;
    for (int32_t i = 0; i < outputCount_; ++i)
        setDefaultOutputName(i);
    for (int32_t i = 0; i < inputCount_; ++i)
        setDefaultInputName(i);
    // Nothing is handed to the driver here; the dirty mark leaves that to the next commit.
    // Ordinals pending from earlier changes are dropped, since an old inputAdded_ would shift the
    // fresh defaults.
    dirty_ = 1;
    outputAdded_ = outputRemoved_ = inputAdded_ = -1;
    relinkBusStrips();
}

} // namespace lumetra
