#include "devices/remote/surfaces/PMackieRemote.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PMackieRemoteBank.h"
#include "devices/remote/surfaces/SurfaceCursor.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "transport/TGTransport.h"
#include "transport/values/TTimeValue.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

using Entry = PUniRemoteControlEntry;
using surface::numbered;

int32_t programMilliseconds() { return UController::getMilliseconds(); }
PUniRemote::Clock gMackieClock = &programMilliseconds;

struct Button {
    const char* name;
    uint8_t note;
    uint8_t flags;
};

// The buttons after the strips and the display cells, note numbers as the surface sends them.
constexpr Button kButtons[] = {
    {"Assign1", 40, 3},  {"Assign2", 41, 3},  {"Pan", 42, 3},       {"Plugs", 43, 3},    {"EQ", 44, 3},
    {"DYN", 45, 3},      {"Bank<", 46, 1},    {"Bank>", 47, 1},     {"Chan<", 48, 1},    {"Chan>", 49, 1},
    {"Flip", 50, 3},     {"Edit", 51, 3},     {"Name/Val", 52, 1},  {"TC/Beat", 53, 1},  {"F1", 54, 1},
    {"F2", 55, 1},       {"F3", 56, 1},       {"F4", 57, 1},        {"F5", 58, 1},       {"F6", 59, 1},
    {"F7", 60, 1},       {"F8", 61, 1},       {"F9", 62, 1},        {"F10", 63, 1},      {"F11", 64, 1},
    {"F12", 65, 1},      {"F13", 66, 1},      {"F14", 67, 1},       {"F15", 68, 1},      {"F16", 69, 1},
    {"Ctrl", 70, 1},     {"Option", 71, 1},   {"Snapshot", 72, 1},  {"Shift", 73, 1},    {"Read", 74, 3},
    {"Write", 75, 3},    {"Undo", 76, 3},     {"Save", 77, 3},      {"Touch", 78, 3},    {"Redo", 79, 3},
    {"FdrGroup", 80, 3}, {"ClrSolo", 81, 3},  {"Mrkr", 82, 3},      {"Mixr", 83, 3},     {"<Frm", 84, 3},
    {"Frm>", 85, 3},     {"End", 86, 3},      {"PI", 87, 3},        {"PO", 88, 3},       {"Loop", 89, 3},
    {"Home", 90, 3},     {"Rewind", 91, 3},   {"Forward", 92, 3},   {"Stop", 93, 3},     {"Play", 94, 3},
    {"Record", 95, 3},   {"CUp", 96, 1},      {"CDown", 97, 1},     {"CLeft", 98, 1},    {"CRight", 99, 1},
    {"Zoom", 100, 3},    {"Scrub", 101, 3},   {"UserA", 102, 1},    {"UserB", 103, 1},   {"SMPTE", 113, 2},
    {"Beats", 114, 2},   {"Solo", 115, 2},
};

std::vector<Entry> buildTable()
{
    std::vector<Entry> rows;
    rows.reserve(PMackieRemote::kControlCount);
    auto strip = [&rows](const char* format, int32_t count, uint8_t status, int32_t channel, int32_t address,
                         uint32_t max, uint32_t flags, bool channelPerStrip) {
        for (int32_t i = 0; i < count; ++i)
            rows.emplace_back(numbered(format, i + 1).c_str(), status, uint8_t(channelPerStrip ? i : channel),
                              uint16_t(channelPerStrip ? address : address + i), max, flags);
    };
    strip("Fader%d", 9, 0xE0, 0, 0, 16383, 3, true);
    strip("Dial%d", 8, 0xB0, 0, 16, 126, 7, false);
    rows.emplace_back("Shuttle", 0xB0, 0, 60, 127, 5);
    strip("Touch%d", 9, 0x90, 0, 104, 127, 1, false);
    strip("DTouch%d", 8, 0x90, 1, 104, 127, 1, false);
    strip("Signal%d", 8, 0xD0, 0, 0, 11, 2, false);
    strip("DPush%d", 8, 0x90, 0, 32, 127, 1, false);
    strip("Rec%d", 8, 0x90, 0, 0, 127, 3, false);
    strip("Solo%d", 8, 0x90, 0, 8, 127, 3, false);
    strip("Mute%d", 8, 0x90, 0, 16, 127, 3, false);
    strip("Select%d", 8, 0x90, 0, 24, 127, 3, false);
    strip("SigPre%d", 8, 0x90, 0, 104, 127, 2, false);
    for (int32_t cell = 0; cell < 32; ++cell) {
        char name[16];
        std::snprintf(name, sizeof name, "Dsp%dRow%d", cell % 8 + 1, cell / 8 + 1);
        rows.emplace_back(name, Entry::kKindDisplay, 0, uint16_t(cell), 8388607, 2);
    }
    for (const Button& button : kButtons)
        rows.emplace_back(button.name, 0x90, 0, button.note, 127, button.flags);
    return rows;
}

const std::vector<Entry>& table()
{
    static const std::vector<Entry> rows = buildTable();
    return rows;
}

// The notes whose lights the goodbye switches off.
constexpr std::pair<uint8_t, uint8_t> kLightRanges[] = {{0, 31},  {40, 45},  {50, 51},   {74, 81},
                                                        {84, 95}, {100, 101}, {104, 115}};

bool isPitchBend(const Entry* control) { return control && control->status == 0xE0; }

} // namespace

const PCellLayout PMackieRemote::kCellLayout = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                                                6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};

PMackieRemote::PMackieRemote() : PPageGroupRemote(kDeviceClass)
{
    setCellLayout(kCellLayout);
    setActionCategory(kCategory);
    auto* map = new PUniRemoteControlMap(kDeviceClass);
    for (const Entry& row : table())
        map->addControl(new Entry(row));
    setControlMap(map);
    getChannelShift().setMax(kChannelShiftMax);

    struct Own {
        UIntValue& value;
        int32_t tag;
        int32_t initial;
    } own[] = {{motors_, kMotorsTag, 0}, {flip_, kFaderFlipTag, 0}, {timecode_, kTimecodeTag, 0},
               {smpte_, kSmpteTag, 0},   {beats_, kBeatsTag, 1}};
    for (Own& o : own) {
        o.value.setType(UValue::kTypeOnOff);
        o.value.setValue(o.initial);
        o.value.setOwner(this, o.tag);
    }
    auto selector = [this](const char* format, int32_t count, int32_t tag) {
        auto* value = new UStringListValue;
        for (int32_t i = 1; i <= count; ++i)
            value->appendString(numbered(format, i).c_str());
        value->setValue(0);
        value->setOwner(this, tag);
        return value;
    };
    insert_ = selector("IFX#%d", 2, kInsertTag);
    fxSend_ = selector("FX#%d", 4, kFXSendTag);
    masterInsert_ = selector("MFX#%d", 2, kMasterInsertTag);
    instrument_ = selector("VSI#%d", 2, kInstrumentTag);

    for (int32_t i = 0; i < 2; ++i)
        userButtons_[size_t(i)] = new PRemoteCommandButton(i == 0 ? "User A" : "User B");
    for (int32_t n = 1; n <= 8; ++n) {
        functionButtons_[size_t(n - 1)] = new PRemoteCommandButton(numbered("F%d", n).c_str());
        functionButtons_[size_t(n + 7)] = new PRemoteCommandButton(numbered("Shift+F%d", n).c_str());
    }
    addCommandButton(userButtons_[0]);
    addCommandButton(userButtons_[1]);
    for (int32_t n = 0; n < 8; ++n) {
        addCommandButton(functionButtons_[size_t(n)]);
        addCommandButton(functionButtons_[size_t(n + 8)]);
    }

    // 0-3 one value, 4-7 one each, 8-15 one, 16-27 one each.
    UIntValue* shared = nullptr;
    for (int32_t i = 0; i < kPageValueCount; ++i) {
        const bool continues = (i > 0 && i < 4) || (i > 8 && i < 16);
        if (!continues)
            shared = new UIntValue(0, 1);
        else
            shared->retain();
        pageValues_[size_t(i)] = shared;
    }

    auto* bank = new PMackieRemoteMixerBank(this, getControlMap());
    addBank(bank);
    bank->release();
}

PMackieRemote::~PMackieRemote()
{
    // The bank's groups retain the page values they use: each is freed by its last holder.
    deactivatePorts(false);
    for (UIntValue* value : pageValues_)
        value->release();
    for (UIntValue* value : {&motors_, &flip_, &timecode_, &smpte_, &beats_})
        value->setOwner(nullptr, 0);
    for (UStringListValue* value : {insert_, fxSend_, masterInsert_, instrument_}) {
        value->setOwner(nullptr, 0);
        value->release();
    }
    for (PRemoteCommandButton* button : functionButtons_)
        button->release();
    for (PRemoteCommandButton* button : userButtons_)
        button->release();
}

const PUniRemoteControlEntry& PMackieRemote::tableRow(int32_t index) { return table()[size_t(index)]; }

void PMackieRemote::setMackieClock(Clock clock) { gMackieClock = clock ? clock : &programMilliseconds; }

UIntValue* PMackieRemote::getPageValue(int32_t index) const
{
    return index >= 0 && index < kPageValueCount ? pageValues_[size_t(index)] : nullptr;
}

PRemoteCommandButton* PMackieRemote::getFunctionButton(int32_t index) const
{
    return index >= 0 && index < 16 ? functionButtons_[size_t(index)] : nullptr;
}

PRemoteCommandButton* PMackieRemote::getUserButton(int32_t index) const
{
    return index >= 0 && index < 2 ? userButtons_[size_t(index)] : nullptr;
}

// --- Parameters --------------------------------------------------------------------------

UValue* PMackieRemote::ownValue(int32_t tag)
{
    switch (tag) {
    case kMotorsTag: return &motors_;
    case kInsertTag: return insert_;
    case kFXSendTag: return fxSend_;
    case kMasterInsertTag: return masterInsert_;
    case kInstrumentTag: return instrument_;
    case kFaderFlipTag: return &flip_;
    case kTimecodeTag: return &timecode_;
    case kSmpteTag: return &smpte_;
    case kBeatsTag: return &beats_;
    default: return nullptr;
    }
}

UValue* PMackieRemote::queryParameterKind5(int32_t tag)
{
    if (tag >= kFirstDialTag && tag < kFirstDialTag + 8) {
        PPageGroupBank* bank = pageGroupBank();
        PPageGroupCore* group = bank ? bank->getCurrentGroup() : nullptr;
        return group ? group->getDialParameter(tag - kFirstDialTag) : nullptr;
    }
    if (tag == kNullTag)
        return nullptr;
    if (UValue* own = ownValue(tag))
        return own;
    return PPageGroupRemote::queryParameterKind5(tag);
}

bool PMackieRemote::getParameterName(int32_t tag, CmStr& text)
{
    static const struct {
        int32_t tag;
        const char* name;
    } names[] = {{kNullTag, ""},          {kMotorsTag, "Motors"},       {kInsertTag, "Insert"},
                 {kFXSendTag, "FX Send"}, {kMasterInsertTag, "M Insert"}, {kInstrumentTag, "Instrument"},
                 {kFaderFlipTag, "FaderFlip"}, {kTimecodeTag, "TC/Beats"}, {kSmpteTag, "SMPTE"},
                 {kBeatsTag, "Beats"}};
    for (const auto& n : names)
        if (n.tag == tag) {
            text = n.name;
            return true;
        }
    if (tag >= kFirstDialTag && tag < kFirstDialTag + 8) {
        PPageGroupBank* bank = pageGroupBank();
        PPageGroupCore* group = bank ? bank->getCurrentGroup() : nullptr;
        text = "";
        return group && group->getDialName(tag - kFirstDialTag, text);
    }
    return PPageGroupRemote::getParameterName(tag, text);
}

bool PMackieRemote::getParameterText(int32_t tag, CmStr& text, int32_t maximumLength)
{
    if (tag >= kFirstDialTag && tag < kFirstDialTag + 8) {
        PPageGroupBank* bank = pageGroupBank();
        PPageGroupCore* group = bank ? bank->getCurrentGroup() : nullptr;
        text = "";
        return group && group->getDialText(tag - kFirstDialTag, text, maximumLength);
    }
    return getParameterName(tag, text);
}

// --- Output ------------------------------------------------------------------------------

void PMackieRemote::sendMackieSysex(std::initializer_list<uint8_t> body, const char* text, int32_t count)
{
    uint8_t bytes[8 + 2 * kRowWidth];
    int32_t length = 0;
    for (uint8_t b : {uint8_t(0xF0), uint8_t(0x00), uint8_t(0x00), uint8_t(0x66), model_})
        bytes[length++] = b;
    for (uint8_t b : body)
        bytes[length++] = b;
    for (int32_t i = 0; i < count && length < int32_t(sizeof bytes) - 1; ++i)
        bytes[length++] = uint8_t(text[i]) & 0x7F;
    bytes[length++] = 0xF7;
    sendSysex(bytes, length);
}

void PMackieRemote::sendDisplaySpan(int32_t line, int32_t first, const char* characters, int32_t count)
{
    sendMackieSysex({0x12, uint8_t(first + 56 * line)}, characters, count);
}

int32_t PMackieRemote::vpotIndex(int32_t strip) const { return flip_.getValue() ? strip : strip + kFirstDial; }

void PMackieRemote::bindRing(int32_t strip, UValue* value, int32_t index)
{
    Ring& ring = rings_[size_t(strip)];
    ring.value = value;
    ring.lastByte = -1;
    ring.mode = 0;
    PUniRemoteBank* bank = getCurrentBank();
    if (auto* entry = bank ? dynamic_cast<PUniRemoteBankValueEntry*>(bank->getEntry(index, -1)) : nullptr) {
        const int32_t mode = int32_t((entry->flags >> 16) & 0xF) - 1;
        ring.mode = mode >= 0 && mode <= 4 ? mode : 0;
    }
}

bool PMackieRemote::sendFeedback(int32_t index, UValue* value)
{
    const bool flipped = flip_.getValue() != 0;
    const bool carriesVpot = flipped ? (index >= 0 && index < 8) : (index >= kFirstDial && index < kFirstDial + 8);
    if (carriesVpot && value) {
        const int32_t strip = flipped ? index : index - kFirstDial;
        if (rings_[size_t(strip)].value != value) {
            bindRing(strip, value, index);
            forgetSentValue(index);
        }
    }
    return PPageGroupRemote::sendFeedback(index, value);
}

void PMackieRemote::sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value)
{
    if (!control)
        return;
    if (control->status == 0xB0 && control->address >= 16 && control->address <= 23) {
        Ring& ring = rings_[size_t(control->address & 7)];
        int32_t byte;
        if (ring.mode == 4)
            byte = value ? (0x20 | 11) : 0x20;
        else
            byte = ((ring.mode << 4) | ((1 + int32_t(value) * 11 / 128) & 0x0F)) & 0x7F;
        if (byte != ring.lastByte) {
            ring.lastByte = byte;
            sendShortMessage(0xB0, 0x30 + (control->address & 7), byte);
        }
        return;
    }
    if (control->status == 0xD0 && control->address <= 7) {
        sendShortMessage(0xD0, (control->address << 4) | int32_t(value & 15), 0);
        return;
    }
    // Motor faders stay where the hand puts them while the motors are off.
    if (isPitchBend(control) && !motors_.getValue())
        return;
    if (control->status == 0x90 && (control->flags & Entry::kTransmit)) {
        UValue* bound = getBoundValue(index);
        sendShortMessage(0x90, control->address & 0x7F, bound && bound->getValue() != 0 ? 127 : 0);
        return;
    }
    PPageGroupRemote::sendControl(control, index, value);
}

void PMackieRemote::resendFaders()
{
    PUniRemoteControlMap* map = getControlMap();
    for (int32_t i = 0; i < map->getControlCount() && i < kFirstTouch; ++i)
        if (isPitchBend(map->getControl(i)))
            if (UValue* value = getBoundValue(i)) {
                forgetSentValue(i);
                sendFeedback(i, value);
            }
}

void PMackieRemote::applyFlip()
{
    PUniRemoteControlMap* map = getControlMap();
    const bool flipped = flip_.getValue() != 0;
    for (int32_t strip = 0; strip < 8; ++strip) {
        const int32_t fader = strip;
        const int32_t vpot = strip + kFirstDial;
        auto copyRow = [map](int32_t into, int32_t from) {
            Entry* target = map->getControl(into);
            const Entry& row = tableRow(from);
            target->status = row.status;
            target->channel = row.channel;
            target->address = row.address;
            target->max = row.max;
            target->flags = row.flags;
        };
        copyRow(fader, flipped ? vpot : fader);
        copyRow(vpot, flipped ? fader : vpot);
        const int32_t carrier = vpotIndex(strip);
        bindRing(strip, getBoundValue(carrier), carrier);
        for (int32_t index : {fader, vpot}) {
            forgetSentValue(index);
            if (UValue* value = getBoundValue(index))
                PPageGroupRemote::sendFeedback(index, value);
        }
    }
}

void PMackieRemote::showText(PUniRemoteControlEntry* control, int32_t, const char* text)
{
    if (!control || control->status != Entry::kKindDisplay || control->address >= 32)
        return;
    const int32_t cell = control->address;
    const int32_t width = getCellLayout()[cell];
    if (width == 0)
        return;
    std::string fitted;
    fitText(fitted, text, width, 0);
    writeText(fitted.c_str(), cell / 8, (cell % 8) * kCellPitch, width);
}

void PMackieRemote::showValue(PUniRemoteControlEntry* control, int32_t index, UValue* value)
{
    if (!control || !value)
        return;
    CmStr text;
    value->getString(text);
    std::string shown = text.text();
    const size_t limit = control->address >= 256 ? 10 : 6;
    // A long text is fitted to the cell; the value's own text is only ever this long.
    if (shown.size() > limit && control->address >= 256)
        shown.resize(limit);
    showText(control, index, shown.c_str());
}

void PMackieRemote::fitText(std::string& destination, const char* text, int32_t width, int32_t alignment)
{
    if (width <= 6)
        alignment = 1;
    else if (width > 12)
        alignment = 0;
    formatText(destination, text, width, alignment);
}

// --- Input -------------------------------------------------------------------------------

void PMackieRemote::processMidiEvent(PMidiEvent* event)
{
    if (!event)
        return;
    if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
        const int32_t length = sysex->getDataLength();
        // A model report: more than five bytes from F0, the header and command 1B.
        if (length > 5 && sysex->getByte(0) == 0xF0 && sysex->getByte(1) == 0 && sysex->getByte(2) == 0 &&
            sysex->getByte(3) == 0x66 && sysex->getByte(5) == 0x1B && sysex->getByte(4) < 0x80) {
            model_ = sysex->getByte(4);
            for (uint8_t channel = 0; channel < 8; ++channel)
                sendMackieSysex({0x20, channel, 0x01});
        }
        return;
    }
    PPageGroupRemote::processMidiEvent(event);
}

void PMackieRemote::handleControl(int32_t index, uint32_t value)
{
    PUniRemoteControlMap* map = getControlMap();
    Entry* control = map ? map->getControl(index) : nullptr;
    if (!control)
        return;
    if (control->flags & Entry::kRelative) {
        if (value & 0x40)
            value = uint32_t(-int32_t(value & 63)) & 127;
    }
    // The V-pots are the relative controls, wherever flip put their rows.
    if (control->flags & Entry::kRelative && index != 17)
        dialMoved(index >= kFirstDial ? index - kFirstDial : index, gMackieClock());
    if (index >= kFirstTouch && index < kFirstTouch + 9 && value == 0) {
        const int32_t touch = index - kFirstTouch;
        const int32_t strip = touch == kMasterFader || !flip_.getValue() ? touch : touch + kFirstDial;
        if (UValue* bound = getBoundValue(strip)) {
            forgetSentValue(strip);
            sendFeedback(strip, bound);
            if (!motors_.getValue())
                PPageGroupRemote::sendControl(map->getControl(strip), strip, getSentValue(strip));
        }
    }
    PPageGroupRemote::handleControl(index, value);
    // The base keeps a moved control's own feedback back; a V-pot's ring follows its turn.
    if ((control->flags & Entry::kRelative) && control->status == 0xB0)
        if (UValue* bound = getBoundValue(index)) {
            forgetSentValue(index);
            sendFeedback(index, bound);
        }
}

// --- Time code ---------------------------------------------------------------------------

std::string PMackieRemote::timecodeCharacters(const char* text, bool& several)
{
    std::vector<std::string> groups(1);
    int32_t separators = 0;
    for (const char* c = text ? text : ""; *c && separators < 4; ++c) {
        if ((*c >= '0' && *c <= '9') || *c == ' ') {
            groups.back() += *c;
        } else if (++separators < 4) {
            groups.emplace_back();
        }
    }
    groups.resize(std::min<size_t>(groups.size(), 4));
    several = groups.size() > 1;
    if (!several) {
        std::string only = groups[0];
        if (only.size() > 10)
            only = only.substr(only.size() - 10);
        std::string padded(10 - only.size(), '0');
        padded.append(only);
        return padded;
    }
    auto right = [](const std::string& group, size_t width, char pad) {
        if (group.size() >= width)
            return group.substr(group.size() - width);
        std::string padded(width - group.size(), pad);
        padded.append(group);
        return padded;
    };
    std::string out = right(groups[0], 3, ' ');
    out += right(groups.size() > 1 ? groups[1] : "", 2, '0');
    out += right(groups.size() > 2 ? groups[2] : "", 2, '0');
    const std::string last = groups.size() > 3 ? groups[3] : "";
    if (last.size() >= 3) {
        out.append(last, 0, 3);
    } else {
        out.append(last);
        out.append(3 - last.size(), ' ');
    }
    return out;
}

void PMackieRemote::updateTimecode()
{
    PStudio* studio = PStudio::getStudio();
    PDevice* transport = studio ? studio->findDeviceByName("Transport") : nullptr;
    auto* position = transport ? dynamic_cast<TTimeValue*>(transport->queryParameterKind5(kTransportDisplayTag)) : nullptr;
    if (!position)
        return;
    TGTransport& clock = gTransport();
    const TTimeDomain domain = timecode_.getValue() ? TTimeDomain(clock.getTimecodeDomain(), clock.getSampleRate())
                                                    : clock.getMusicalDomain();
    CmStr text;
    TTime(domain, position->getTime()).getText(text);
    sendTimecodeText(text.text());
}

void PMackieRemote::sendTimecodeText(const char* text)
{
    bool several = false;
    const std::string shown = timecodeCharacters(text, several);
    size_t common = 0;
    while (common < lastTimecode_.size() && common < 10 && lastTimecode_[common] == shown[common])
        ++common;
    for (int32_t i = 9; i >= int32_t(common); --i) {
        int32_t code = uint8_t(shown[size_t(i)]) & 0x7F;
        if (several && (i == 2 || i == 4 || i == 6))
            code = (code + 0x40) & 0x7F;
        sendShortMessage(0xBF, 0x49 - i, code);
    }
    lastTimecode_ = shown;
}

// --- Messages and values -----------------------------------------------------------------

void PMackieRemote::applySelector(UIntValue& selector)
{
    const char* format = &selector == insert_        ? "Insert%d"
                         : &selector == fxSend_      ? "Send FX%d"
                         : &selector == masterInsert_ ? "Master FX%d"
                                                      : "Instr%d";
    const std::string name = numbered(format, selector.getValue() + 1);
    if (getCurrentGroupName().compare(name.c_str()) != 0)
        selectLayer(name.c_str());
}

void PMackieRemote::update(CmObject* sender, int32_t hint)
{
    if (hint == UValue::kHintChanged) {
        // The remote hears its own values twice, as their owner and as a bound control's
        // dependent: only a change of state acts.
        if (sender == &motors_ && (motors_.getValue() != 0) != motorsOn_) {
            motorsOn_ = motors_.getValue() != 0;
            if (motorsOn_)
                resendFaders();
        } else if (sender == &flip_ && (flip_.getValue() != 0) != flipped_) {
            flipped_ = flip_.getValue() != 0;
            applyFlip();
        } else if (sender == &timecode_) {
            smpte_.setValue(timecode_.getValue());
            beats_.setValue(timecode_.getValue() ? 0 : 1);
            // The transport shows what the surface shows.
            gTransport().setDisplayDomain(timecode_.getValue() ? gTransport().getTimecodeDomain() : 0);
        } else if (sender == insert_ || sender == fxSend_ || sender == masterInsert_ || sender == instrument_) {
            applySelector(*static_cast<UIntValue*>(static_cast<UValue*>(sender)));
        }
    }
    PPageGroupRemote::update(sender, hint);
}

bool PMackieRemote::handleMackieAction(const char* category, const char* name)
{
    if (std::strcmp(category, "Cursor") == 0)
        return surface::pressCursorKey(name);
    if (std::strcmp(category, kCategory) != 0)
        return false;
    static const struct {
        const char* action;
        UStringListValue* PMackieRemote::*selector;
    } selectors[] = {{"Send FX", &PMackieRemote::fxSend_},
                     {"Master FX", &PMackieRemote::masterInsert_},
                     {"Instr", &PMackieRemote::instrument_},
                     {"Insert", &PMackieRemote::insert_}};
    for (const auto& s : selectors)
        if (std::strcmp(name, s.action) == 0) {
            applySelector(*(this->*s.selector));
            return true;
        }
    if (std::strcmp(name, "User A") == 0 || std::strcmp(name, "User B") == 0) {
        userButtons_[name[5] == 'A' ? 0 : 1]->press(true);
        return true;
    }
    if (std::strncmp(name, "Fader Set", 9) == 0) {
        int number = 0;
        if (std::sscanf(name + 9, "%d", &number) != 1 || number < 1)
            return true;
        if (!dynamic_cast<PMackieRemoteMixerBank*>(getCurrentBank()))
            selectBankByName("Fader Set");
        if (auto* bank = dynamic_cast<PMackieRemoteMixerBank*>(getCurrentBank()))
            if (UValue* selector = bank->getSetSelector())
                selector->changeValue(number - 1);
        return true;
    }
    if (std::strncmp(name, "Func", 4) == 0) {
        int number = 0;
        if (std::sscanf(name + 4, "%d", &number) == 1 && number >= 1 && number <= 16)
            functionButtons_[size_t(number - 1)]->press(true);
        return true;
    }
    return false;
}

bool PMackieRemote::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        restoreRowAfter(gMackieClock(), kValueRowTimeoutMs);
        flushDisplay();
        updateTimecode();
        const bool handled = PPageGroupRemote::handleMessage(message);
        flushDisplay();
        return handled;
    }
    if (message->isID(kActionPerform))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            action && handleMackieAction(action->getCategory().text(), action->getName().text())) {
            setMessageAnswer(message, 1);
            return true;
        }
    return PPageGroupRemote::handleMessage(message);
}

void PMackieRemote::selectBank(int32_t index) { PPageGroupRemote::selectBank(index); }

UView* PMackieRemote::createView(int32_t kind)
{
    return kind == kSetupPageKind ? PRemote::createView(kind) : PPageGroupRemote::createView(kind);
}

void PMackieRemote::resetBanks()
{
    motors_.setValue(1);
    motorsOn_ = true;
    for (Ring& ring : rings_)
        ring = Ring{};
    PPageGroupRemote::resetBanks();
    selectLayer("Pan");
    // What the user set last time: motors, flip and the channel shift.
    int32_t stored = 0;
    if (FDefaultPool::lookupInt(kDeviceClass, kMotorsKey, stored))
        motors_.changeValue(stored ? 1 : 0);
    if (FDefaultPool::lookupInt(kDeviceClass, kFlipKey, stored))
        flip_.changeValue(stored ? 1 : 0);
    if (FDefaultPool::lookupInt(kDeviceClass, kShiftKey, stored) && stored > 0)
        shiftChannels(stored);
    flushDisplay();
}

void PMackieRemote::saveSettings()
{
    if (saving_)
        return;
    FDefaultPool::setInt(kDeviceClass, kMotorsKey, motors_.getValue());
    FDefaultPool::setInt(kDeviceClass, kFlipKey, flip_.getValue());
    FDefaultPool::setInt(kDeviceClass, kShiftKey, getChannelShift().getValue());
    PPageGroupRemote::saveSettings();
}

bool PMackieRemote::activatePorts()
{
    if (!PPageGroupRemote::activatePorts())
        return false;
    // A surface the studio restores at start had no bank it could bind before its ports
    // opened: it binds now and sends its state, as Apply binds one added by hand.
    if (!getCurrentBank())
        selectBank(getBankValue()->getValue());
    askModel();
    return true;
}

void PMackieRemote::askModel()
{
    model_ = kDefaultModel;
    lastTimecode_.clear();
    const uint8_t query[] = {0xF0, 0x00, 0x00, 0x66, kDefaultModel, 0x1A, 0x00, 0xF7};
    sendSysex(query, sizeof query);
}

bool PMackieRemote::reset(bool flag)
{
    // New ports (the device page's Apply): the surface is asked again who it is.
    PPageGroupRemote::reset(flag);
    askModel();
    return true;
}

bool PMackieRemote::deactivatePorts(bool flag)
{
    if (isActive()) {
        // Kept before the goodbye turns the motors off.
        saveSettings();
        saving_ = true;
        motors_.changeValue(0);
        for (const auto& [first, last] : kLightRanges)
            for (int32_t note = first; note <= last; ++note)
                sendShortMessage(0x90, note, 0);
    }
    const bool done = PPageGroupRemote::deactivatePorts(flag);
    saving_ = false;
    return done;
}

// --- Registration ------------------------------------------------------------------------

namespace {

CmObject* makeMackieRemote(CmObject*) { return new PMackieRemote; }

bool registerMackieComponent()
{
    FComponentManager::registerComponent("Device Class", PMackieRemote::kDeviceClass, FComponent::kAnyNumber,
                                         &makeMackieRemote);
    return true;
}

} // namespace

void registerMackieRemoteClasses()
{
    registerClass<PMackieRemote>(PPageGroupRemote::classRecord(), &createDefaultInstance<PMackieRemote>);
}

void registerMackieRemoteHooks() { static FInitializer start(&registerMackieComponent, "PMackieRemote"); }

} // namespace lumetra
