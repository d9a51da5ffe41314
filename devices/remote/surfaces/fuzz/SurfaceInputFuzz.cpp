// What a surface sends is any byte stream: every surface remote's decoder take it message by message
// (running status, system-exclusive to F7, stray data bytes dropped), and nothing they do
// with it may crash, read past a message or leave a value outside its range.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devices/core/PChannel.h"
#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/remote/surfaces/PHuiRemote.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/PUS428Remote.h"
#include "devices/remote/surfaces/SurfacesRegistration.h"
#include "foundation/messaging/FMessage.h"
#include "ui/controls/UValue.h"

namespace {

using namespace lumetra;

// A mixer of four channels with the values both remotes bind.
class FuzzChannel : public PChannel {
public:
    FuzzChannel()
    {
        // Tags 1027, 1028 and 4002 become switches from 0 to 1 and the rest run to 32767, so 1028
        // holds at most 1 and 1025 a full fader range.
        for (int32_t tag : {1025, 1026, 1027, 1028, 4002, 4009, 4011, 4015, 4016}) {
            values_.push_back(new UIntValue(0, tag == 1027 || tag == 1028 || tag == 4002 ? 1 : 32767));
            values_.back()->setTag(tag);
        }
    }
    UValue* queryParameterKind5(int32_t tag) override
    {
        for (UIntValue* value : values_)
            if (value->getTag() == tag)
                return value;
        return nullptr;
    }
    std::vector<UIntValue*> values_;
};

class FuzzMixer : public PDevice {
public:
    explicit FuzzMixer(const char* name) : PDevice(name)
    {
        for (int i = 0; i < 4; ++i)
            addChannel(new FuzzChannel);
    }
    // The mixer answers tag 4000 itself with a selection of 0 to 3, one number for each of its
    // four channels; other tags go to the base class.
    UValue* queryParameterKind5(int32_t tag) override { return tag == 4000 ? &selected : PDevice::queryParameterKind5(tag); }
    UIntValue selected{0, 3};
};

// The parser's state is local: a message cut off by the end of the input is dropped, and running
// status never carries into the next call. What the remote itself remembers does carry over.
void play(PMidiRemote* remote, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> sysex;
    uint8_t status = 0;
    uint8_t bytes[2] = {};
    int32_t have = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (!sysex.empty()) {
            sysex.push_back(b);
            // Inside a system-exclusive message each byte is taken as content, even another F0 or
            // a channel status. At 1020 bytes the message is delivered without its F7, so the
            // decoders meet unterminated ones too, and parsing starts afresh with the next byte.
            if (b == 0xF7 || sysex.size() >= 1020) {
                auto* event = new PSysexEvent(sysex.data(), int32_t(sysex.size()));
                remote->processMidiEvent(event);
                event->release();
                sysex.clear();
            }
            continue;
        }
        if (b == 0xF0) {
            sysex.push_back(b);
            continue;
        }
        // A new status discards a half-collected message. F1 to FF also clear the running status,
        // so data bytes after them are skipped until a channel status arrives.
        if (b & 0x80) {
            status = b >= 0xF0 ? 0 : b;
            have = 0;
            continue;
        }
        if (!status)
            continue;
        bytes[have++] = b;
        // Program change (Cn) and channel pressure (Dn) take one data byte, other channel messages
        // two. As the status is kept, 90 3C 40 3E 00 gives two events: 90 3C 40 and 90 3E 00.
        const int32_t needed = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (have == needed) {
            auto* event = new PMidiEvent(status, bytes[0], needed == 2 ? bytes[1] : 0);
            remote->processMidiEvent(event);
            event->release();
            have = 0;
        }
    }
    // One idle message after the bytes runs the remote's periodic work on the state they left.
    FMessage pass(PRemote::kIdleMessage);
    remote->handleMessage(&pass);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = (registerDevicesRemoteSurfaces(), true);
    (void)registered;
    // The studio and the remotes live across inputs, so a failure can depend on inputs played
    // earlier. The third mixer bears the name in PUS428Remote::kCardDevice.
    static PStudio* studio = [] {
        auto* s = new PStudio;
        s->addDevice(new FuzzMixer("Mixer"), 0);
        s->addDevice(new FuzzMixer("ZOV Mixer"), 0);
        s->addDevice(new FuzzMixer("Yamaha DS2416"), 0);
        return s;
    }();
    (void)studio;
    static PMackieRemote* mackie = [] {
        auto* remote = new PMackieRemote;
        remote->activatePorts();
        remote->resetBanks();
        return remote;
    }();
    // This remote has no control map and no banks, so activating its ports is the whole setup.
    static PHuiRemote* hui = [] {
        auto* remote = new PHuiRemote;
        remote->activatePorts();
        return remote;
    }();
    static PUS428Remote* us428 = [] {
        auto* remote = new PUS428Remote;
        remote->activatePorts();
        remote->resetBanks();
        return remote;
    }();
    static PKestraneRemote* kestrane = [] {
        auto* remote = new PKestraneRemote;
        remote->activatePorts();
        remote->resetBanks();
        return remote;
    }();
    play(mackie, data, size);
    play(kestrane, data, size);
    // An abort ends the process, which libFuzzer reports with the input; unlike assert, it also
    // works in builds with NDEBUG. Both display lines must show a row from 0 to 3.
    if (kestrane->getMode() < 0 || kestrane->getMode() >= PKestraneRemote::kModeCount ||
        kestrane->getLineRow(0) < 0 || kestrane->getLineRow(0) > 3 || kestrane->getLineRow(1) < 0 ||
        kestrane->getLineRow(1) > 3)
        std::abort();
    play(hui, data, size);
    play(us428, data, size);
    if (us428->getCompareValue().getValue() > 1 || us428->getBankValue()->getValue() > us428->getBankValue()->getMax())
        std::abort();
    // A fader's memory must stay within a 7-bit controller value, and the two direction lights are
    // plain on/off values.
    for (int32_t fader = 0; fader < PUS428Remote::kFaderCount; ++fader)
        if (us428->getFaderMemory(fader).getValue() > 127 || us428->getFaderBelow(fader).getValue() > 1 ||
            us428->getFaderAbove(fader).getValue() > 1)
            std::abort();
    if (mackie->getModel() >= 0x80)
        std::abort();
    for (int32_t strip = 0; strip < PHuiRemote::kStrips; ++strip) {
        const int32_t position = hui->getFader(strip).getMidiValue();
        if (position < 0 || position > PHuiFader::kMaximum)
            std::abort();
    }
    return 0;
}
