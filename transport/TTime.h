#pragma once
// A time value: a double in the units of its time domain. Every operation that takes
// another time first converts that time into this time's domain.

#include "foundation/object/CmObject.h"
#include "transport/TTimeDomain.h"

#include <atomic>

namespace lumetra {

class CmStr;

// Process-wide switches of the time texts. Bit 0: timecode shows its subframes (the
// "Show Timecode Subframes" preference). 0 at start.
inline constexpr uint32_t kShowSubframes = 1;
extern std::atomic<uint32_t> gTimeValueFlags;

class TTime : public CmObject {
    LUMETRA_DECLARE_CLASS(TTime, CmObject)
public:
    // Seconds, 0.0.
    TTime() = default;
    TTime(const TTimeDomain& domain, double value) : value_(value), domain_(domain) {}
    TTime(const TTimeDomain& domain, const TTime& other)
        : value_(domain.convertTime(other)), domain_(domain) {}
    TTime(int32_t id, double sampleRate, double value) : value_(value), domain_(id, sampleRate) {}
    TTime(int32_t id, double sampleRate, const TTime& other)
        : domain_(id, sampleRate) { value_ = domain_.convertTime(other); }
    TTime(TTempoMap* tempoMap, TSignatureMap* signatureMap, double value)
        : value_(value), domain_(tempoMap, signatureMap) {}
    TTime(const TTime& other) = default;
    TTime& operator=(const TTime& other) = default;
    CmObject* clone() const override { return new TTime(*this); }

    double getValue() const { return value_; }
    void setValue(double value) { value_ = value; }
    const TTimeDomain& getDomain() const { return domain_; }

    // Keeps the instant: the value is converted into the new domain.
    void setDomain(const TTimeDomain& domain)
    {
        value_ = domain_.convertValue(value_, domain);
        domain_ = domain;
    }
    // The other time in this domain; the domain stays.
    void setTime(const TTime& other) { value_ = domain_.convertTime(other); }
    double plus(const TTime& other) const { return value_ + domain_.convertTime(other); }
    double minus(const TTime& other) const { return value_ - domain_.convertTime(other); }
    void add(const TTime& other) { value_ += domain_.convertTime(other); }
    void subtract(const TTime& other) { value_ -= domain_.convertTime(other); }
    bool isEqual(const TTime& other) const { return value_ == domain_.convertTime(other); }
    bool isGreaterOrEqual(const TTime& other) const { return value_ >= domain_.convertTime(other); }
    bool isLessOrEqual(const TTime& other) const { return value_ <= domain_.convertTime(other); }
    bool isGreater(const TTime& other) const { return value_ > domain_.convertTime(other); }
    bool isLess(const TTime& other) const { return value_ < domain_.convertTime(other); }
    double convertInto(const TTimeDomain& domain) const { return domain_.convertValue(value_, domain); }

    // The display fields of the absolute value; a musical time whose signature map holds
    // no signature gives all fields 0.
    void split(TTimeFields& fields) const;
    // The non-negative value the fields denote; fields are not reduced by their ranges.
    double join(const TTimeFields& fields) const;
    const TTimeDomainInfo& getDomainInfo() const { return domain_.getInfo(); }
    // The time as the time fields show it: with the transport's time offset outside the
    // musical domain, bars, beats and sixteenths counted from 1, timecode with its
    // subframes only when gTimeValueFlags asks for them, and a "-" in front of a negative
    // time.
    void getText(CmStr& text) const { getText(text, 0); }
    // Options of the text: no time offset, and bars, beats and sixteenths counted from 0.
    static constexpr uint32_t kTextNoOffset = 1;
    static constexpr uint32_t kTextZeroBased = 2;
    void getText(CmStr& text, uint32_t options) const;

    std::ostream& printOn(std::ostream& out) const override;
    // The value, then the domain's binary form; read fails on a damaged domain (which is
    // then Seconds) and leaves the value read.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Time" and the "Domain" record.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    double value_ = 0.0;
    TTimeDomain domain_;
};

} // namespace lumetra
