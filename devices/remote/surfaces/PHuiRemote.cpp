/*
 * Drives a HUI control surface: pairs of incoming MIDI controllers become changes to mixer, EQ and
 * transport values, and changes to those values go back out as fader positions, LEDs, rings,
 * meters and display text. activatePorts looks up the mixer and transport, idle messages then send
 * a ping, and the first answer after a silence makes greet bind the strips and repaint the
 * surface. From then on update() routes a changed value to the send methods that show it. Bound
 * values sit in retained slots that change only through watch and unwatch. A shared list of
 * remotes decides which channel each one starts from.
 */
#include "devices/remote/surfaces/PHuiRemote.h"
#include "devices/remote/surfaces/SurfaceText.h"

#include "devices/core/PDeviceNode.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

using surface::fourCharCode;
using surface::printable;

double transportSeconds() { return gTransport().getCurrentTimeSeconds(); }
// One clock serves all remotes, so setClock changes the ping and timeout timing of every instance
// at once; passing null restores the transport's clock.
PHuiRemote::SecondsClock gClock = &transportSeconds;

// Every HUI remote in the order made: the n-th covers the channels from 8 × n.
std::vector<PHuiRemote*>& remotes()
{
    // A local static is built on first use, so a remote constructed during static initialisation
    // still finds a live list.
    static std::vector<PHuiRemote*> list;
    return list;
}

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
int32_t roundHalfUp(double x) { return int32_t(std::floor(x + 0.5)); }

// The transport's values the remote follows, in the order of its table.
constexpr int32_t kTransportTags[] = {4017, 4018, 4019, 4020, 4021, 4024, 4026, 4027};
// Each name is the index of its tag in kTransportTags and of its slot in transport_, so the two
// lists must keep the same order: kRewind is 3 and stands for tag 4020, kFormat is 7 and stands
// for 4027.
enum TransportSlot { kStart, kStop, kForward, kRewind, kRecord, kTransportLoop, kPosition, kFormat };
// Kept out of the table because this value is not watched; it is looked up each time the position
// is read or set.
constexpr int32_t kLocateTag = 4025;

// Each title is exactly 40 characters in four columns of ten, so the headings stand above the
// ten-character cells that sendEqDisplay builds for the lower line.
constexpr const char* kBandTitles[] = {"EQ Low    Gain      Freq      Q         ",
                                       "EQ LoMid  Gain      Freq      Q         ",
                                       "EQ HiMid  Gain      Freq      Q         ",
                                       "EQ High   Gain      Freq      Q         "};
constexpr const char* kWelcome = "Welcome to Lumetra";
constexpr const char* kTagline = "MIDI and audio, from the first note";

// The keypad's digits by zone and port.
char keypadDigitOf(int32_t zone, int32_t port)
{
    // The result 0 means "not a digit key" and differs from the character '0', so the caller can
    // test it as a condition.
    if (zone == 0x13) {
        // Ports 0, 1, 3, 6, 2, 4, 7 are '0'..'6'; port 5 is enter.
        static const char byPort[8] = {'0', '1', '4', '2', '5', 0, '3', '6'};
        return port >= 0 && port < 8 ? byPort[port] : 0;
    }
    if (zone == 0x15 && port >= 0 && port <= 2)
        return char('7' + port);
    return 0;
}

} // namespace

// --- Faders --------------------------------------------------------------------------------

int32_t PHuiFader::positionOf(int32_t value)
{
    // Two straight lines meet at value 25856, which is position 384: below it a step is about 67
    // units, above it about 54. Value 12928 gives 192, and valueOf(192) gives 12928 back. The bend
    // here and in valueOf must stay the same, or a fader would be sent to a different place from
    // the one it reported.
    const double v = std::clamp(value, 0, kMaximum);
    return std::clamp(v < 25856 ? roundHalfUp(v * 0.014851485) : roundHalfUp(384 + (v - 25856) * 0.0183765), 0, 511);
}

int32_t PHuiFader::valueOf(int32_t position)
{
    // The 512 positions cannot hold every value, so a value that goes through positionOf and back
    // lands on the nearest step, not always on itself. Position 511 gives 25856 + 127 × 54.417,
    // which rounds to 32767.
    const double p = std::clamp(position, 0, 511);
    return std::clamp(p < 384 ? roundHalfUp(p * 67.3333333) : roundHalfUp(25856 + (p - 384) * 54.41732283), 0,
                      kMaximum);
}

CmObject* PHuiFader::clone() const
{
    // The copy keeps the same remote and index, so it drives the same physical strip; the remote
    // is a plain pointer and is not retained.
    auto* copy = new PHuiFader;
    copyControlInto(*copy);
    copy->remote = remote;
    copy->index = index;
    return copy;
}

void PHuiFader::valueChanged() { sendValue(); }

void PHuiFader::sendValue()
{
    if (!remote || !value_)
        return;
    // The value's own range does not matter here: its normalized form is scaled to 0..kMaximum
    // before the curve is applied.
    const int32_t position = positionOf(int32_t(std::lround(double(value_->getNormalized()) * kMaximum)));
    lastPosition = position;
    remote->sendFaderPosition(index, position);
}

// --- The remote ----------------------------------------------------------------------------

PHuiRemote::PHuiRemote() : PMidiRemote(kDeviceClass)
{
    // A fader needs its remote and index before its first sendValue, which does nothing without a
    // remote; the index becomes the MIDI channel and controller in sendFaderPosition.
    for (int32_t i = 0; i < kStrips; ++i) {
        faders_[size_t(i)].remote = this;
        faders_[size_t(i)].index = i;
    }
    remotes().push_back(this);
}

PHuiRemote::~PHuiRemote()
{
    // The ports close while this remote is still in the list, because saving builds its settings
    // keys from its place there. Once it is erased, the remotes after it move down by one place
    // and getFirstChannel gives them eight less.
    deactivatePorts(false);
    auto& list = remotes();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void PHuiRemote::setClock(SecondsClock clock) { gClock = clock ? clock : &transportSeconds; }

int32_t PHuiRemote::getFirstChannel() const
{
    const auto& list = remotes();
    const auto at = std::find(list.begin(), list.end(), this);
    return int32_t(at - list.begin()) * 8;
}

std::string PHuiRemote::stripName(const char* name)
{
    std::string text = name ? name : "";
    // Default channel names are squeezed so that the number survives the cut to four characters:
    // "Ch 12" becomes "Ch12", "Ch 123" becomes "C123" and "Ch 1234" becomes "1234". "Ch 5" already
    // fits, and a name with anything but digits after the blank is only cut or padded.
    if (text.size() > 3 && text.compare(0, 3, "Ch ") == 0 &&
        std::all_of(text.begin() + 3, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::string digits = text.substr(3);
        if (digits.size() == 2)
            text = "Ch" + digits;
        else if (digits.size() == 3)
            text = "C" + digits;
        else if (digits.size() == 4)
            text = digits;
    }
    text.resize(4, ' ');
    for (char& c : text)
        c = printable(c);
    return text;
}

std::array<uint8_t, 8> PHuiRemote::timecodeDigits(const char* text)
{
    // Index 7 is d8, the byte before F7; the first digit of the text lands there.
    std::array<uint8_t, 8> bytes{};
    // The array fills from the back: "12:34" puts 1 in byte 7, 2 in byte 6, and the colon then
    // sets bit 0x10 on byte 6, giving 0x12. A colon before the first digit has nothing to mark and
    // is skipped, other characters are ignored, and reading stops after eight digits.
    int32_t next = 7;
    for (const char* c = text ? text : ""; *c && next >= 0; ++c) {
        if (*c >= '0' && *c <= '9')
            bytes[size_t(next--)] = uint8_t(*c - '0');
        else if (*c == ':' && next < 7)
            bytes[size_t(next + 1)] |= 0x10; // the point after the digit before it
    }
    return bytes;
}

// --- Output --------------------------------------------------------------------------------

void PHuiRemote::sendFaderPosition(int32_t strip, int32_t position)
{
    if (strip < 0 || strip >= kStrips)
        return;
    // Eight strips share a MIDI channel, so strip 10 is channel 1, controllers 0x02 and 0x22. The
    // nine-bit position is split into its upper seven bits and its lower two, the latter in bits 5
    // and 6: 511 goes out as 0x7F and 0x60, which processMidiEvent joins the same way.
    const int32_t channel = strip / 8;
    sendControlChange(channel, strip % 8, (position >> 2) & 0x7F);
    sendControlChange(channel, 0x20 + strip % 8, (position & 3) << 5);
}

void PHuiRemote::sendLed(int32_t zone, int32_t port, bool on, int32_t channel)
{
    // The first message selects the zone and the second carries the port with the state in bit
    // 0x40, so the pair must stay together and in this order.
    sendControlChange(channel, 0x0C, zone & 0x7F);
    sendControlChange(channel, 0x2C, (port & 0x0F) | (on ? 0x40 : 0));
}

void PHuiRemote::showLine(int32_t line, const char* text, bool centred)
{
    std::string shown = text ? text : "";
    // An 18-character text gets (40 - 18) / 2 = 11 blanks in front. Text of 40 characters or more
    // is not shifted, only cut by the resize below, which also guarantees that the segment loop
    // can read all 40.
    if (centred && shown.size() < 40)
        shown.insert(0, (40 - shown.size()) / 2, ' ');
    shown.resize(40, ' ');
    for (int32_t segment = 0; segment < 4; ++segment) {
        uint8_t bytes[18] = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x12, uint8_t(line * 4 + segment)};
        for (int32_t i = 0; i < 10; ++i)
            bytes[8 + i] = uint8_t(printable(shown[size_t(segment * 10 + i)]));
        uint8_t message[19];
        std::memcpy(message, bytes, sizeof bytes);
        message[18] = 0xF7;
        sendSysex(message, sizeof message);
    }
}

void PHuiRemote::sendStripName(int32_t strip)
{
    CmStr text;
    if (UValue* name = strips_[size_t(strip)].name)
        name->getString(text);
    // A strip without a channel sends four blanks, which wipes the name left by an earlier
    // binding.
    const std::string shown = strips_[size_t(strip)].name ? stripName(text.text()) : std::string(4, ' ');
    uint8_t message[13] = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, uint8_t(strip)};
    for (int32_t i = 0; i < 4; ++i)
        message[8 + i] = uint8_t(shown[size_t(i)]);
    message[12] = 0xF7;
    sendSysex(message, sizeof message);
}

void PHuiRemote::sendTimecode()
{
    std::string text;
    if (entryActive_) {
        // Zeros in front push a short entry to the right end of the display: "12" is shown as
        // 00000012. While an entry is active it takes the place of the transport position.
        text = entry_.size() < 8 ? std::string(8 - entry_.size(), '0') + entry_ : entry_;
    } else if (UValue* position = transport_[kPosition]) {
        CmStr shown;
        position->getString(shown);
        text = shown.text();
    } else {
        return;
    }
    const std::array<uint8_t, 8> digits = timecodeDigits(text.c_str());
    uint8_t message[16] = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x11};
    std::memcpy(message + 7, digits.data(), digits.size());
    message[15] = 0xF7;
    sendSysex(message, sizeof message);
}

void PHuiRemote::sendRing(int32_t strip)
{
    const Strip& s = strips_[size_t(strip)];
    int32_t byte = 0;
    if (s.vpot) {
        const int32_t value = std::clamp(s.vpot->getValue(), 0, 32767);
        // The range 0..32767 maps to ring steps 1..12: 0 gives 1, 16384 gives 6, and only 32767
        // reaches 12. A strip with nothing bound sends 0.
        byte = value * 11 / 32767 + 1;
        // Bit 0x40 has two uses. In assignment 2 it marks the values 16128 to 16383, just below
        // the middle; in the send assignments it shows the pre/post switch.
        if (assignment_ == 2 ? (value >> 8) == 63 : (s.sendPrePost && s.sendPrePost->getValue()))
            byte += 0x40;
    }
    sendControlChange(strip / 8, 0x10 + strip % 8, byte);
}

void PHuiRemote::sendMeter(int32_t strip, int32_t side, UValue* meter)
{
    const double value = meter ? double(meter->getNormalized()) * 32767.0 : 0.0;
    // Full scale, 32767, gives level 12 and half scale gives 6. A missing meter sends level 0, so
    // a strip that loses its channel does not keep an old reading.
    const int32_t level = std::clamp(roundHalfUp(value * 0.00036622), 0, 12);
    sendShortMessage(0xA0 | (strip / 8), strip % 8, (side << 4) | level);
}

void PHuiRemote::sendStripLeds(int32_t strip)
{
    const Strip& s = strips_[size_t(strip)];
    const int32_t channel = strip / 8, zone = strip % 8;
    const int32_t selected = selectedChannel_ ? selectedChannel_->getValue() : -1;
    auto on = [](UValue* v) { return v && v->getValue() != 0; };
    // The selection is a mixer channel number, so the strip is moved by the bank offset before
    // comparing: with offset 8, strip 3 lights when channel 11 is selected.
    sendLed(zone, 1, mixer_ && selected == channelOffset_ + strip, channel);
    sendLed(zone, 2, on(s.mute), channel);
    sendLed(zone, 3, on(s.solo), channel);
    sendLed(zone, 4, on(s.read) || on(s.write), channel);
    sendLed(zone, 5, assignment_ != 2 && on(s.sendEnable), channel);
    sendLed(zone, 7, on(s.record), channel);
}

void PHuiRemote::sendStrip(int32_t strip)
{
    sendStripLeds(strip);
    sendRing(strip);
    sendMeter(strip, 0, strips_[size_t(strip)].meterLeft);
    sendMeter(strip, 1, strips_[size_t(strip)].meterRight);
    sendStripName(strip);
    faders_[size_t(strip)].sendValue();
}

void PHuiRemote::sendTransportLeds()
{
    static const std::pair<int32_t, int32_t> leds[] = {{kRewind, 1}, {kForward, 2}, {kStop, 3}, {kStart, 4}, {kRecord, 5}};
    for (const auto& [slot, port] : leds)
        sendLed(0x0E, port, transport_[size_t(slot)] && transport_[size_t(slot)]->getValue() != 0);
    if (UValue* loop = transport_[kTransportLoop])
        sendLed(0x0F, 3, loop->getValue() != 0);
}

void PHuiRemote::sendFormatLeds()
{
    UValue* format = transport_[kFormat];
    if (!format)
        return;
    const int32_t f = format->getValue();
    // At most one of the three lamps is lit; a format outside 0 and 2 to 9 gives -1, which matches
    // no port and turns all of them off.
    const int32_t lit = f >= 2 && f <= 7 ? 0 : (f == 8 || f == 9) ? 1 : f == 0 ? 2 : -1;
    for (int32_t port = 0; port < 3; ++port)
        sendLed(0x16, port, port == lit);
}

void PHuiRemote::sendEqDisplay()
{
    // Only the first remote in the list shows and edits the EQ; bindEq applies the same test, so
    // the others hold no EQ values.
    if (getFirstChannel() != 0)
        return;
    showLine(0, kBandTitles[bandCounter_ / 25], false);
    std::string lower;
    for (int32_t k = 0; k < 4; ++k) {
        // A cell without a knob shows the enable value instead. bindEq leaves knob 0 empty, so the
        // first column shows the band's on/off state while its ring stays at 0.
        UValue* shown = eqKnobs_[size_t(k)] ? eqKnobs_[size_t(k)] : eqEnable_;
        CmStr text;
        if (shown)
            shown->getString(text);
        std::string segment = shown ? text.text() : "";
        segment.resize(10, ' ');
        lower += segment;
    }
    showLine(1, lower.c_str(), false);
    for (int32_t k = 0; k < 4; ++k) {
        UValue* knob = eqKnobs_[size_t(k)];
        const int32_t range = knob ? knob->getMax() - knob->getMin() : 0;
        sendControlChange(0, 0x18 + k, knob && range > 0 ? (knob->getValue() - knob->getMin()) * 11 / range + 1 : 0);
    }
}

// --- Binding -------------------------------------------------------------------------------

void PHuiRemote::watch(UValue*& slot, UValue* value)
{
    // The old value is dropped first, so a slot never leaves a dependency behind. The new one is
    // retained for as long as the slot holds it and reports its changes to update(); a null value
    // just leaves the slot empty.
    unwatch(slot);
    slot = value;
    if (value) {
        value->retain();
        value->addDependent(this);
    }
}

void PHuiRemote::unwatch(UValue*& slot)
{
    if (!slot)
        return;
    // The dependency goes before the reference, because release may end the value's life.
    slot->removeDependent(this);
    slot->release();
    slot = nullptr;
}

UValue* PHuiRemote::transportValue(int32_t tag) const
{
    PStudio* studio = PStudio::getStudio();
    PDevice* transport = studio ? studio->findDeviceByName("Transport") : nullptr;
    return transport ? transport->queryParameterKind5(tag) : nullptr;
}

void PHuiRemote::releaseStrips()
{
    for (int32_t i = 0; i < kStrips; ++i) {
        Strip& s = strips_[size_t(i)];
        for (UValue** slot : {&s.solo, &s.mute, &s.read, &s.write, &s.record, &s.meterLeft, &s.meterRight, &s.name,
                              &s.vpot, &s.sendEnable, &s.sendPrePost})
            unwatch(*slot);
        // A fader still held by the hand has its touch ended before its value is taken away.
        faders_[size_t(i)].releaseTouch();
        faders_[size_t(i)].bindValue(nullptr);
    }
}

void PHuiRemote::bindStrip(int32_t strip)
{
    PDeviceNode* channel = mixer_ ? mixer_->getChannel(channelOffset_ + strip) : nullptr;
    // Strips beyond the last channel keep the empty slots that releaseStrips left; the senders and
    // switches accept null values.
    if (!channel)
        return;
    Strip& s = strips_[size_t(strip)];
    auto at = [channel](int32_t tag) { return channel->queryParameterKind5(tag); };
    faders_[size_t(strip)].bindValue(at(1025));
    watch(s.solo, at(1028));
    watch(s.mute, at(1027));
    watch(s.read, at(4016));
    watch(s.write, at(4015));
    watch(s.record, at(4002));
    watch(s.meterLeft, at(4009));
    watch(s.meterRight, at(4011));
    watch(s.name, at(1024));
    // In assignment 2 the two send slots stay empty, so switch 5 does nothing there and its LED
    // stays off.
    if (assignment_ == 2) {
        watch(s.vpot, at(1026));
    } else {
        // Assignment 3 is send 5 ... assignment 7 send 1.
        const int32_t k = 7 - assignment_;
        watch(s.vpot, at(fourCharCode("FXG0") + k));
        watch(s.sendEnable, at(fourCharCode("FXO0") + k));
        watch(s.sendPrePost, at(fourCharCode("FXP0") + k));
    }
}

void PHuiRemote::releaseEq()
{
    for (UValue*& knob : eqKnobs_)
        unwatch(knob);
    unwatch(eqEnable_);
}

void PHuiRemote::bindEq()
{
    releaseEq();
    if (getFirstChannel() != 0 || !mixer_ || !selectedChannel_)
        return;
    PDeviceNode* channel = mixer_->getChannel(selectedChannel_->getValue());
    if (!channel)
        return;
    // Twenty-five steps of the band wheel make one band: a counter of 24 is band 0 and 25 is band
    // 1. relative() keeps the counter in 0..99, so the band stays in 0..3 and inside kBandTitles.
    const int32_t band = bandCounter_ / 25;
    watch(eqKnobs_[1], channel->queryParameterKind5(fourCharCode("EQG0") + band));
    watch(eqKnobs_[2], channel->queryParameterKind5(fourCharCode("EQF0") + band));
    watch(eqKnobs_[3], channel->queryParameterKind5(fourCharCode("EQQ0") + band));
    watch(eqEnable_, channel->queryParameterKind5(fourCharCode("EQO0") + band));
}

void PHuiRemote::bindAll()
{
    // All strips are released first because bindStrip does not touch every slot: it leaves early
    // when there is no channel, and assignment 2 skips the sends. Without this, values of the
    // earlier bank would stay bound. Sending starts only when all bindings are new.
    releaseStrips();
    for (int32_t strip = 0; strip < kStrips; ++strip)
        bindStrip(strip);
    bindEq();
    sendEqDisplay();
    for (int32_t strip = 0; strip < kStrips; ++strip)
        sendStrip(strip);
    sendTimecode();
    sendTransportLeds();
    sendFormatLeds();
}

void PHuiRemote::shiftChannels(int32_t delta)
{
    const int32_t first = getFirstChannel();
    const int32_t count = mixer_ ? mixer_->getChannelCount() : 0;
    // The bank keeps its last eight strips on existing channels where it can: with first channel 0
    // and 20 channels, offset 8 shifted by 8 stops at 12. With too few channels the limit falls
    // back to the remote's own first channel.
    channelOffset_ = std::clamp(channelOffset_ + delta, first, std::max(first, count - 8));
}

// --- Connection ----------------------------------------------------------------------------

bool PHuiRemote::activatePorts()
{
    if (activated_)
        return true;
    PMidiRemote::activatePorts();
    activated_ = true;
    channelOffset_ = getFirstChannel();
    PStudio* studio = PStudio::getStudio();
    mixer_ = studio ? studio->findDeviceByName("ZOV Mixer") : nullptr;
    if (mixer_)
        mixer_->addDependent(this);
    watch(selectedChannel_, mixer_ ? mixer_->queryParameterKind5(4000) : nullptr);
    for (size_t i = 0; i < transport_.size(); ++i)
        watch(transport_[i], transportValue(kTransportTags[i]));
    // Each HUI keeps its shift and V-pot assignment under its place in the list.
    int32_t stored = 0;
    // The stored offset is absolute, so it is turned into a difference and goes through
    // shiftChannels, which limits it if the project now has fewer channels.
    if (FDefaultPool::lookupInt(kDeviceClass, settingsKey("Channel Offset").c_str(), stored))
        shiftChannels(stored - channelOffset_);
    // Values outside 2 to 7 are ignored, because bindStrip computes the send number as 7 minus the
    // assignment.
    if (FDefaultPool::lookupInt(kDeviceClass, settingsKey("Assignment").c_str(), stored) && stored >= 2 && stored <= 7)
        assignment_ = int16_t(stored);
    lastPing_ = gClock();
    // A negative last tick lets the first idle message ping at once, and starting as lost makes
    // the first answer run greet, which does the strip binding that is left out here.
    lastTick_ = -1;
    lost_ = true;
    return true;
}

std::string PHuiRemote::settingsKey(const char* name) const
{
    // The number in the key is the place in the list counted from 1, so the second remote stores
    // under "Channel Offset 2".
    return std::string(name) + " " + std::to_string(getFirstChannel() / 8 + 1);
}

void PHuiRemote::saveSettings()
{
    FDefaultPool::setInt(kDeviceClass, settingsKey("Channel Offset").c_str(), channelOffset_);
    FDefaultPool::setInt(kDeviceClass, settingsKey("Assignment").c_str(), assignment_);
    PMidiRemote::saveSettings();
}

bool PHuiRemote::deactivatePorts(bool flag)
{
    if (activated_) {
        saveSettings();
        // Cleared before the slots are released, so that a notification arriving meanwhile is
        // ignored by update() and cannot bind values again.
        activated_ = false;
        releaseStrips();
        releaseEq();
        unwatch(selectedChannel_);
        for (UValue*& value : transport_)
            unwatch(value);
        if (mixer_)
            mixer_->removeDependent(this);
        mixer_ = nullptr;
    }
    return PMidiRemote::deactivatePorts(flag);
}

void PHuiRemote::keepAliveTick()
{
    // Silence only sets the flag here; the surface is repainted when its next answer reaches
    // processMidiEvent. The ping still goes out while the surface is lost, so that it can be found
    // again.
    if (gClock() - lastPing_ > kLostAfterSeconds)
        lost_ = true;
    sendShortMessage(0x90, 0, 0);
}

void PHuiRemote::greet()
{
    showLine(0, kWelcome, true);
    showLine(1, kTagline, true);
    sendLed(0x0B, assignment_, true);
    // On the first remote the EQ display replaces the two welcome lines at once; the other remotes
    // send no EQ text, so the lines stay there.
    bindAll();
    lost_ = false;
}

// --- Input ---------------------------------------------------------------------------------

void PHuiRemote::processMidiEvent(PMidiEvent* event)
{
    if (!event || dynamic_cast<PSysexEvent*>(event))
        return;
    const int32_t status = event->getRawStatus() & 0xF0;
    const int32_t channel = event->getRawStatus() & 0x0F;
    const int32_t d1 = event->getData1() & 0x7F, d2 = event->getData2() & 0x7F;
    if (status == 0x90 && d1 == 0) {
        lastPing_ = gClock();
        if (lost_)
            greet();
        return;
    }
    // Three MIDI channels of eight strips are accepted, which limits the strip indexes computed
    // below to 23.
    if (status != 0xB0 || channel > 2)
        return;
    if (d1 <= 0x07 || (d1 >= 0x20 && d1 <= 0x27)) {
        if (d1 <= 0x07) {
            faderNumber_ = d1;
            faderHigh_ = d2;
            faderFlags_ |= 1;
        } else {
            faderLow_ = d2;
            faderFlags_ |= 2;
        }
        // A fader move arrives as two controllers and is used only when both halves are in, in
        // either order. High 0x60 with low 0x20 gives 96 × 4 + 1 = position 385.
        if (faderFlags_ == 3) {
            faderFlags_ = 0;
            const int32_t position = (faderHigh_ << 2) | ((faderLow_ >> 5) & 3);
            const int32_t strip = channel * 8 + faderNumber_;
            PHuiFader& fader = faders_[size_t(strip)];
            const int32_t value = PHuiFader::valueOf(position);
            fader.setMidiValue(value);
        }
        return;
    }
    if (d1 == 0x0F || d1 == 0x2F) {
        if (d1 == 0x0F) {
            switchZone_ = d2;
            switchFlags_ |= 1;
        } else {
            switchPort_ = d2;
            switchFlags_ |= 2;
        }
        // Switches come as a zone and then a port byte, where bit 0x40 means pressed: zone 0x0E
        // with port byte 0x44 is a press of port 4, and 0x04 is its release.
        if (switchFlags_ == 3) {
            switchFlags_ = 0;
            switchPressed(channel, switchZone_, switchPort_ & 0x0F, (switchPort_ & 0x40) != 0);
        }
        return;
    }
    if ((d1 >= 0x40 && d1 <= 0x4C) || d1 == 0x0D)
        relative(channel, d1, d2);
}

void PHuiRemote::toggle(UValue* value)
{
    // Any value other than the minimum counts as on, so a value in between goes to the minimum
    // first.
    if (value)
        value->changeValue(value->getValue() == value->getMin() ? value->getMax() : value->getMin());
}

void PHuiRemote::performCommand(const char* category, const char* name)
{
    auto* command = new PRemoteCommandButton("", category, name);
    command->press(true);
    command->release();
}

int32_t PHuiRemote::takeEntryNumber()
{
    // An empty entry makes sscanf fail and leaves marker 1 as the default, while "0012" gives 12.
    // The entry is cleared before sendTimecode so that the display returns to the transport
    // position.
    int number = 1;
    if (std::sscanf(entry_.c_str(), "%d", &number) != 1)
        number = 1;
    entry_.clear();
    entryActive_ = false;
    sendTimecode();
    return number;
}

void PHuiRemote::keypadDigit(char digit)
{
    // The time code display shows eight digits, and a longer entry overflows "%d".
    if (entry_.size() >= kKeypadDigits)
        return;
    entry_ += digit;
    entryActive_ = true;
    sendTimecode();
}

void PHuiRemote::stripSwitch(int32_t strip, int32_t port, bool pressed)
{
    Strip& s = strips_[size_t(strip)];
    if (port == 0) {
        PHuiFader& fader = faders_[size_t(strip)];
        // Touch acts on press and on release, unlike the other strip switches, and the current
        // value is sent both times so that the fader stands where the value is.
        fader.setTouched(pressed);
        fader.sendValue();
        return;
    }
    if (!pressed)
        return;
    switch (port) {
    case 1:
        if (selectedChannel_ && mixer_ && mixer_->getChannel(channelOffset_ + strip))
            selectedChannel_->changeValue(channelOffset_ + strip);
        break;
    case 2: toggle(s.mute); break;
    case 3: toggle(s.solo); break;
    case 7: toggle(s.record); break;
    case 4: {
        // Read and write act as one switch: if either is on, both go to their minimum, otherwise
        // both go to their maximum.
        const bool on = (s.read && s.read->getValue()) || (s.write && s.write->getValue());
        for (UValue* v : {s.read, s.write})
            if (v)
                v->changeValue(on ? v->getMin() : v->getMax());
        break;
    }
    case 5: toggle(prePost_ ? s.sendPrePost : s.sendEnable); break;
    default: break;
    }
}

void PHuiRemote::switchPressed(int32_t channel, int32_t zone, int32_t port, bool pressed)
{
    if (port > 7)
        return;
    if (zone < 8) {
        stripSwitch(channel * 8 + zone, port, pressed);
        return;
    }
    // Held modifiers and the keys that follow the hand act on release too.
    if (zone == 0x08 && port == 1) {
        coarse_ = pressed;
        return;
    }
    if (zone == 0x0C && port == 3) {
        prePost_ = pressed;
        return;
    }
    if (zone == 0x0E && (port == 1 || port == 2)) {
        if (UValue* v = transport_[port == 1 ? kRewind : kForward])
            v->changeValue(pressed ? 1 : 0);
        return;
    }
    if (!pressed)
        return;
    // Digits are taken before the zone switch, so zones 0x13 and 0x15 below only see their
    // remaining keys.
    if (const char digit = keypadDigitOf(zone, port)) {
        keypadDigit(digit);
        return;
    }
    switch (zone) {
    case 0x08:
        if (port == 3)
            performCommand("Edit", "Undo");
        else if (port == 7)
            performCommand("File", "Save");
        break;
    case 0x09:
        if (port == 0)
            performCommand("Devices", "ZOV Mixer");
        else if (port == 1)
            performCommand("Devices", "ZOV Channel Settings");
        else if (port == 2)
            performCommand("Transport", "Panel");
        else if (port == 3)
            if (MRoot* root = MProject::instance().getActiveRoot())
                if (PMarkerDevice* markers = root->getMarkerDevice())
                    markers->openWindow();
        break;
    case 0x0A: {
        static const int32_t shifts[] = {-1, -8, 1, 8};
        if (port <= 3) {
            // Banks move on all remotes together, whichever surface was pressed, and each is
            // limited by its own first channel. Inactive remotes only move their offset.
            for (PHuiRemote* remote : remotes()) {
                remote->shiftChannels(shifts[port]);
                if (remote->activated_)
                    remote->bindAll();
            }
        }
        break;
    }
    case 0x0B:
        if (port >= 2 && port <= 7 && port != assignment_) {
            // The old lamp is turned off while assignment_ still names it.
            sendLed(0x0B, assignment_, false);
            assignment_ = int16_t(port);
            sendLed(0x0B, assignment_, true);
            bindAll();
        }
        break;
    case 0x0E:
        if (port == 3 && transport_[kStop])
            transport_[kStop]->changeValue(1);
        else if (port == 4 && transport_[kStart])
            transport_[kStart]->changeValue(1);
        else if (port == 5)
            toggle(transport_[kRecord]);
        break;
    case 0x0F:
        if (port == 0) {
            if (auto* locate = dynamic_cast<TTimeValue*>(transportValue(kLocateTag)))
                locate->setTimeAndNotify(TTime(TTimeDomain(kDomainSeconds), 0.0));
        } else if (port == 3) {
            toggle(transport_[kTransportLoop]);
        }
        break;
    case 0x13:
        if (port == 5)
            PMarkerDevice::locateToMarkerInActiveProject(takeEntryNumber());
        break;
    case 0x14:
        if (port == 0)
            PMarkerDevice::setMarkerInActiveProject(takeEntryNumber());
        break;
    case 0x15:
        // Removing the last digit also ends the entry, so the display returns to the transport
        // position instead of showing zeros.
        if (port == 4 && entryActive_) {
            if (!entry_.empty())
                entry_.pop_back();
            if (entry_.empty())
                entryActive_ = false;
            sendTimecode();
        }
        break;
    case 0x1A: {
        static const char* const edits[] = {"Paste", "Cut", nullptr, "Delete", "Copy"};
        if (port <= 4 && edits[port])
            performCommand("Edit", edits[port]);
        break;
    }
    case 0x1C:
        if (port == 2)
            toggle(eqEnable_);
        break;
    default:
        break;
    }
}

void PHuiRemote::relative(int32_t channel, int32_t controller, int32_t value)
{
    // Bit 6 set: a positive step in bits 0-5; below 64 a negative step of the value.
    const int32_t step = (value & 0x40) ? (value & 0x3F) : -value;
    if (controller >= 0x40 && controller <= 0x47) {
        if (UValue* vpot = strips_[size_t(channel * 8 + controller - 0x40)].vpot)
            vpot->changeValue(std::clamp(vpot->getValue() + step * kVpotStep, 0, 32767));
        return;
    }
    if (controller >= 0x48 && controller <= 0x4B) {
        if (UValue* knob = eqKnobs_[size_t(controller - 0x48)]) {
            // One step moves a knob by 16 units, or by 256 while the coarse key is held, and the
            // result stays in the knob's own range.
            knob->changeValue(std::clamp(knob->getValue() + step * (coarse_ ? 256 : 16), knob->getMin(), knob->getMax()));
            sendEqDisplay();
        }
        return;
    }
    if (controller == 0x4C) {
        bandCounter_ = std::clamp(bandCounter_ + step, 0, 99);
        bindEq();
        sendEqDisplay();
        return;
    }
    if (controller == 0x0D) {
        // A new turn starts where the transport is, not where the last one ended.
        if (!jogPending_)
            if (auto* locate = dynamic_cast<TTimeValue*>(transportValue(kLocateTag)))
                jogPosition_ = TTime(TTimeDomain(kDomainSeconds), locate->getTime()).getValue();
        // The step is squared with its sign kept, so fast turns travel further: 1 moves 0.02 s, 5
        // moves 0.5 s and -10 moves back 2 s. The position cannot go below zero.
        jogPosition_ = std::max(0.0, jogPosition_ + 0.02 * step * std::abs(step));
        jogPending_ = true;
    }
}

// --- Messages and values -------------------------------------------------------------------

bool PHuiRemote::handleMessage(FMessage* message)
{
    if (message && message->isID(kIdleMessage)) {
        // The ping on the main thread, every 0.1 s of the clock: the output has one writer.
        const double now = gClock();
        if (activated_ && (lastTick_ < 0 || now - lastTick_ >= kPingPeriodSeconds)) {
            lastTick_ = now;
            keepAliveTick();
        }
        const bool handled = PMidiRemote::handleMessage(message);
        // Jog messages between two idles add up in jogPosition_ and move the transport once here.
        // Clearing the flag first lets the next turn read the transport's position afresh.
        if (jogPending_) {
            jogPending_ = false;
            if (auto* locate = dynamic_cast<TTimeValue*>(transportValue(kLocateTag)))
                locate->setTimeAndNotify(TTime(TTimeDomain(kDomainSeconds), jogPosition_));
        }
        return handled;
    }
    return PMidiRemote::handleMessage(message);
}

void PHuiRemote::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !activated_)
        return;
    if (hint == UValue::kHintDestroyed) {
        bindAll();
        return;
    }
    if (hint != UValue::kHintChanged)
        return;
    if (value == selectedChannel_) {
        bindEq();
        sendEqDisplay();
        for (int32_t strip = 0; strip < kStrips; ++strip)
            sendLed(strip % 8, 1, selectedChannel_->getValue() == channelOffset_ + strip, strip / 8);
        return;
    }
    // Position and format are also in transport_, so they must be tested before the loop below,
    // which would answer them with the transport LEDs. The sender is not null, so an empty slot
    // never matches.
    if (value == transport_[kPosition]) {
        // A running transport must not overwrite the digits being typed; takeEntryNumber sends the
        // position again afterwards.
        if (!entryActive_)
            sendTimecode();
        return;
    }
    if (value == transport_[kFormat]) {
        sendFormatLeds();
        return;
    }
    for (UValue* t : transport_)
        if (value == t) {
            sendTransportLeds();
            return;
        }
    if (value == eqEnable_ || std::find(eqKnobs_.begin(), eqKnobs_.end(), value) != eqKnobs_.end()) {
        sendEqDisplay();
        return;
    }
    for (int32_t strip = 0; strip < kStrips; ++strip) {
        const Strip& s = strips_[size_t(strip)];
        if (value == s.meterLeft || value == s.meterRight)
            sendMeter(strip, value == s.meterLeft ? 0 : 1, value);
        else if (value == s.name)
            sendStripName(strip);
        else if (value == s.vpot || value == s.sendPrePost)
            sendRing(strip);
        // Tested apart from the chain above, and the loop goes on after a match, so a value bound
        // in several places refreshes each of them.
        if (value == s.mute || value == s.solo || value == s.read || value == s.write || value == s.record ||
            value == s.sendEnable)
            sendStripLeds(strip);
    }
}

// --- Registration --------------------------------------------------------------------------

namespace {

// The argument is not used. Each new remote joins the end of the list in its constructor, so the
// order of creation decides its channels.
CmObject* makeHuiRemote(CmObject*) { return new PHuiRemote; }

bool registerHuiComponent()
{
    FComponentManager::registerComponent("Device Class", PHuiRemote::kDeviceClass, FComponent::kAnyNumber,
                                         &makeHuiRemote);
    return true;
}

} // namespace

void registerHuiRemoteClasses()
{
    registerClass<PHuiRemote>(PMidiRemote::classRecord(), &createDefaultInstance<PHuiRemote>);
    registerClass<PHuiFader>(PRemoteFader::classRecord(), &createDefaultInstance<PHuiFader>);
}

// The local static makes the initializer once, however often this is called; the component itself
// is registered by the function handed to it.
void registerHuiRemoteHooks() { static FInitializer start(&registerHuiComponent, "PHuiRemote"); }

} // namespace lumetra
