#pragma once
// A MIDI message definition of a device as bytes: what the device browser shows in its
// "MIDI Message" column. A specific filter also carries a name of its own.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class MidiMessageFilter : public FShared {
    LUMETRA_DECLARE_CLASS(MidiMessageFilter, FShared)
public:
    MidiMessageFilter() = default;
    MidiMessageFilter(const uint8_t* bytes, int32_t count) { setBytes(bytes, count); }
    CmObject* clone() const override { return new MidiMessageFilter(*this); }

    int32_t getByteCount() const { return int32_t(bytes_.size()); }
    const uint8_t* getBytes() const { return bytes_.data(); }
    void setBytes(const uint8_t* bytes, int32_t count)
    {
        bytes_.assign(bytes, bytes + (bytes && count > 0 ? count : 0));
    }

private:
    std::vector<uint8_t> bytes_;
};

class MidiSpecificMessageFilter : public MidiMessageFilter {
    LUMETRA_DECLARE_CLASS(MidiSpecificMessageFilter, MidiMessageFilter)
public:
    MidiSpecificMessageFilter() = default;
    MidiSpecificMessageFilter(const char* name, const uint8_t* bytes, int32_t count)
        : MidiMessageFilter(bytes, count), name_(name ? name : "")
    {
    }
    CmObject* clone() const override { return new MidiSpecificMessageFilter(*this); }

    const CmStr& getName() const { return name_; }

private:
    CmStr name_;
};

void registerMidiMessageFilterClasses();

} // namespace lumetra
