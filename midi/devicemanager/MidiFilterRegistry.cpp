/*
 * Keeps the process-wide list of standard filters and turns known messages into output events.
 * startUp fills the list from the catalogue; afterwards getStandardFilter maps a filter to a
 * registered one by structural comparison, adding a new one when nothing matches. Messages hold
 * their creators uncounted, so the references in this list are what keep those pointers valid
 * until shutDown. makeMidiString works apart from the list: it applies each creator's checksum,
 * then splits the bytes into events.
 */
#include "midi/devicemanager/MidiFilterRegistry.h"

#include <cstdio>

#include "devices/core/PMidiEvent.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"

namespace lumetra {

namespace {
MidiFilterRegistry* gRegistry = nullptr;
} // namespace

MidiFilterRegistry::MidiFilterRegistry() : checksum_(new RolandChecksum) {}

MidiFilterRegistry::~MidiFilterRegistry()
{
    for (MidiStandardMessageFilter* filter : filters_)
        filter->release();
    checksum_->release();
}

MidiFilterRegistry* MidiFilterRegistry::get() { return gRegistry; }

void MidiFilterRegistry::startUp()
{
    if (gRegistry)
        return;
    // Set before the loop, so get() already answers while the catalogue entries are fetched.
    gRegistry = new MidiFilterRegistry;
    for (int32_t i = 0; i < midi_catalogue::getCount(); ++i)
        gRegistry->addFilter(midi_catalogue::getEntry(i));
}

void MidiFilterRegistry::shutDown()
{
    // get() still returns the registry while its destructor runs, since the pointer is cleared
    // only afterwards.
    delete gRegistry;
    gRegistry = nullptr;
}

bool MidiFilterRegistry::addFilter(MidiStandardMessageFilter* filter)
{
    if (!filter)
        return false;
    filter->retain();
    // Duplicates are not looked for; a filter added twice is held and released twice.
    filters_.push_back(filter);
    return true;
}

MidiStandardMessageFilter* MidiFilterRegistry::getFilter(int32_t index) const
{
    return index >= 0 && index < int32_t(filters_.size()) ? filters_[size_t(index)] : nullptr;
}

CmStr MidiFilterRegistry::sampleBytesName(const MidiMessageFilter& filter)
{
    CmStr name;
    MidiKnownMessage* sample = filter.createMessage();
    if (!sample)
        return name;
    for (int32_t i = 0; i < filter.getValueCount(); ++i) {
        MidiValue* slot = filter.getValue(i);
        if (slot && (slot->getFlags() & kMidiMainValue)) {
            // Only the first main value is written; other slots keep what createMessage gave them.
            slot->writeTo(*sample, int32_t(slot->getMin()));
            break;
        }
    }
    for (uint32_t i = 0; i < sample->getLength(); ++i) {
        char hex[4];
        // Two digits, a space and the terminator fill the four chars. Bytes 90 3C 40 give "90 3C
        // 40 ", trailing space included.
        std::snprintf(hex, sizeof hex, "%02X ", unsigned(sample->getByte(i)));
        name.append(hex);
    }
    sample->release();
    return name;
}

MidiStandardMessageFilter* MidiFilterRegistry::getStandardFilter(MidiMessageFilter* filter)
{
    if (!filter)
        return nullptr;
    if (auto* standard = dynamic_cast<MidiStandardMessageFilter*>(filter)) {
        standard->retain();
        return standard;
    }
    // A specific filter answers with the standard filter it refers to, or null when it has none.
    if (auto* specific = dynamic_cast<MidiSpecificMessageFilter*>(filter)) {
        if (MidiStandardMessageFilter* standard = specific->getFilter())
            standard->retain();
        return specific->getFilter();
    }
    // Registered entries are compared by the filter they wrap, and the first equal one wins.
    for (MidiStandardMessageFilter* registered : filters_)
        if (filtersEqual(registered->getFilter(), filter)) {
            registered->retain();
            return registered;
        }
    // The constructor registers it with this registry.
    const CmStr name = sampleBytesName(*filter);
    return new MidiStandardMessageFilter(filter, name.text(), -1);
}

bool MidiFilterRegistry::filtersEqual(const MidiMessageFilter* a, const MidiMessageFilter* b)
{
    // Also makes two nulls equal, so two wrappers of the same kind that both hold no filter
    // compare equal.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    {
        auto* x = dynamic_cast<const MidiSpecificMessageFilter*>(a);
        auto* y = dynamic_cast<const MidiSpecificMessageFilter*>(b);
        if (x && y)
            return filtersEqual(x->getFilter(), y->getFilter());
    }
    {
        auto* x = dynamic_cast<const MidiStandardMessageFilter*>(a);
        auto* y = dynamic_cast<const MidiStandardMessageFilter*>(b);
        if (x && y)
            return filtersEqual(x->getFilter(), y->getFilter());
    }
    {
        auto* x = dynamic_cast<const MidiCombinedMessageFilter*>(a);
        auto* y = dynamic_cast<const MidiCombinedMessageFilter*>(b);
        // Order counts: A combined with B does not equal B combined with A when A and B differ.
        if (x && y)
            return filtersEqual(x->getFilter1(), y->getFilter1()) && filtersEqual(x->getFilter2(), y->getFilter2());
    }
    auto* x = dynamic_cast<const MidiSimpleMessageFilter*>(a);
    auto* y = dynamic_cast<const MidiSimpleMessageFilter*>(b);
    return x && y && x->isEqualTo(*y);
}

namespace {

// A skipped message leaves the others usable, while a failed one discards the whole string.
enum class Conversion { kSkipped, kDone, kFailed };

Conversion convert(MidiKnownMessage& message, PMidiString& string, double time)
{
    const uint32_t length = message.getLength();
    if (length == 0)
        return Conversion::kSkipped;
    // Written into the caller's message itself, and before its bytes are copied into events.
    if (MidiMessageFilter* creator = message.getCreator())
        if (MidiChecksum* checksum = creator->getChecksum())
            checksum->apply(message);
    const uint8_t status = message.getByte(0);
    // Single-byte messages such as the clock F8 stop here.
    if (!(status & 0x80) || length < 2)
        return Conversion::kSkipped;
    if (status == 0xF0) {
        if (length < 3 || message.getByte(length - 1) != 0xF7)
            return Conversion::kSkipped;
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i)
            bytes[i] = message.getByte(i);
        auto* event = new PSysexEvent(bytes.data(), int32_t(length));
        event->setTime(time);
        string.addEvent(event);
        return Conversion::kDone;
    }
    if (status > 0xF0)
        return Conversion::kFailed;
    // Running status: 90 3C 40 3E 40 becomes two note events, both with status 90.
    uint8_t running = status;
    uint32_t i = 1;
    while (i < length) {
        const uint8_t byte = message.getByte(i);
        if (byte & 0x80) {
            // A system status inside channel data leaves i short of length, so the message fails.
            if (byte >= 0xF0)
                break;
            running = byte;
            ++i;
            continue;
        }
        const uint8_t kind = running & 0xF0;
        // Program change and channel pressure carry one data byte, other channel messages two.
        const uint32_t needs = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        // 90 3C ends one byte early: i is 1 and needs is 2, and 3 exceeds the length 2.
        if (i + needs > length)
            return Conversion::kFailed;
        const uint8_t data2 = needs == 2 ? message.getByte(i + 1) : 0;
        auto* event = new PMidiEvent(running, byte, data2);
        event->setTime(time);
        string.addEvent(event);
        i += needs;
    }
    return i == length ? Conversion::kDone : Conversion::kFailed;
}

} // namespace

PMidiString* MidiFilterRegistry::makeMidiString(CmObject* const* objects, int32_t count, double time)
{
    auto* string = new PMidiString;
    bool converted = false;
    for (int32_t k = 0; objects && k < count; ++k) {
        auto* message = dynamic_cast<MidiKnownMessage*>(objects[k]);
        if (!message)
            continue;
        const Conversion result = convert(*message, *string, time);
        if (result == Conversion::kFailed) {
            // Forgets earlier successes, so the partly filled string is released below.
            converted = false;
            break;
        }
        converted = converted || result == Conversion::kDone;
    }
    if (!converted) {
        string->release();
        return nullptr;
    }
    string->setTime(time);
    return string;
}

} // namespace lumetra
