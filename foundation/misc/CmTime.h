#pragma once
// CmTime: a clock time in whole seconds, either a time of day or, made from a date, the
// seconds since the start of the epoch day 1 January 1901.

#include "foundation/misc/CmDate.h"

namespace lumetra {

class CmTime : public CmObject {
    LUMETRA_DECLARE_CLASS(CmTime, CmObject)
public:
    CmTime() = default;
    explicit CmTime(uint32_t seconds) : seconds_(seconds) {}
    CmTime(uint32_t hours, uint32_t minutes, uint32_t seconds)
        : seconds_(hours * 3600 + minutes * 60 + seconds)
    {
    }
    // (date - epoch) days + the time of day, in unsigned 32-bit arithmetic.
    CmTime(const CmDate& date, uint32_t hours, uint32_t minutes, uint32_t seconds);
    CmObject* clone() const override { return new CmTime(*this); }

    // The epoch day, 1 January 1901.
    static const CmDate& epoch();

    uint32_t getValue() const { return seconds_; }
    // The current local time of day; the date is not kept.
    void setNow();
    uint32_t getHours() const { return (seconds_ % 86400) / 3600; }
    uint32_t getMinutes() const { return ((seconds_ % 86400) % 3600) / 60; }
    uint32_t getSeconds() const { return seconds_ % 60; }
    // Stored times get no daylight-saving correction.
    uint32_t getLocalHours() const { return getHours(); }
    uint32_t getLocalMinutes() const { return getMinutes(); }
    CmDate getDate() const { return CmDate(seconds_ / 86400 + CmDate::kJulian1901); }

    // The time of day in the platform's time format.
    void toString(CmStr& text, bool withSeconds) const;

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    int32_t hash(int32_t tableSize) const override;
    // By the stream's time-format word (timeFormatIndex): 0 "1:30:00 pm", 1 the date,
    // a space and "13:30:00 "; other values print nothing.
    std::ostream& printOn(std::ostream& out) const override;
    static int timeFormatIndex();

    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The integer attribute "Seconds"; loading reads it as unsigned 32-bit and fails, the
    // seconds unchanged, when it is missing.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    uint32_t seconds_ = 0;
};

} // namespace lumetra
