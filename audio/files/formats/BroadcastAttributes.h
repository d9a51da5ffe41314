#pragma once
// BroadcastAttributes: the broadcast metadata of a recorded Wave file in the field order
// and widths of its extension record. It lives only as the file's attribute
// "Broadcast Attributes": it travels with the file's attributes and the recorder stamps
// it with the recording's date and time.
#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CmDate;
class CmStr;
class CmTime;
class FFileType;

class BroadcastAttributes : public FShared {
    LUMETRA_DECLARE_CLASS(BroadcastAttributes, FShared)
public:
    static constexpr int32_t kFixedSize = 602;

    // Texts longer than their fields are cut to them; none is empty. Date and time are
    // now, in local time.
    BroadcastAttributes(const char* description, const char* originator, const char* reference);
    BroadcastAttributes(const BroadcastAttributes& other) = default;
    BroadcastAttributes& operator=(const BroadcastAttributes&) = delete;
    CmObject* clone() const override { return new BroadcastAttributes(*this); }

    // "YYYY:MM:DD" into the 10-byte date field.
    void setOriginationDate(const CmDate& date);
    // "HH:MM:SS" into the 8-byte time field.
    void setOriginationTime(const CmTime& time);
    // False without bytes; otherwise the history is replaced and the size follows.
    bool setCodingHistory(const uint8_t* bytes, int32_t length);
    // The record contributes no info text.
    void getInfoText(CmStr& text) const { (void)text; }
    // No file type of its own.
    static const FFileType* getFileType() { return nullptr; }

    char description[256] = {};
    char originator[32] = {};
    char originatorReference[32] = {};
    char originationDate[10] = {};
    char originationTime[8] = {};
    uint32_t timeReferenceLow = 0;
    uint32_t timeReferenceHigh = 0;
    int16_t version = 0;
    uint8_t reserved[254] = {};
    std::vector<uint8_t> codingHistory;
    int32_t size = kFixedSize;
};

} // namespace lumetra
