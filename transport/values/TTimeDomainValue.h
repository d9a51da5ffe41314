#pragma once
// The choice of a time domain. Its integer is an index into the list the choice shows:
// 0 bars and beats (the transport's musical domain), 1 Seconds, 2 to 7 the timecode
// rates, 8 Samples at the transport's sample rate. The film domains are not in the list.

#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class TTimeDomainValue : public UValue {
    LUMETRA_DECLARE_CLASS(TTimeDomainValue, UValue)
public:
    static constexpr int32_t kSamplesIndex = 8;
    static constexpr int32_t kEntryCount = 9;
    // The rate a typed Samples name without a readable rate gets.
    static constexpr double kDefaultSampleRate = 44100.0;

    TTimeDomainValue() : TTimeDomainValue(gSecondsDomain) {}
    TTimeDomainValue(int32_t id, double sampleRate) : TTimeDomainValue(TTimeDomain(id, sampleRate)) {}
    explicit TTimeDomainValue(const TTimeDomain& domain);

    // Id 0 the transport's musical domain, 1 to 7 that domain, 8 and 9 Seconds, 10 Samples
    // at the transport's sample rate; anything else Seconds.
    void setDomainId(int32_t id);
    // Assigns and tells dependents when the domain differs.
    void setDomain(const TTimeDomain& domain);
    // The same, then the owner is always told.
    void setDomainAndNotify(const TTimeDomain& domain);
    const TTimeDomain& getDomain() const { return domain_; }

    // The list entry; an index outside the list gives Seconds.
    void setValue(int32_t index) override;
    // The domain id, but 8 for Samples.
    int32_t getValue() const override;
    int32_t getMin() const override { return 0; }
    void setMin(int32_t) override {}
    int32_t getMax() const override { return kEntryCount - 1; }
    void setMax(int32_t) override {}
    void changeValue(int32_t index) override;
    // The domain's translated name; empty for the film domains.
    void getString(CmStr& text) const override;
    // A translated name; "Samples" may be followed by a rate. Anything else is Seconds.
    void setString(const char* text) override;

    // The name of a list entry, the value untouched.
    void getStringForValue(int32_t index, CmStr& text) override;

    // The domain of a list entry, and its translated name (empty for an unlisted domain).
    static TTimeDomain domainOfIndex(int32_t index);
    static void nameOf(const TTimeDomain& domain, CmStr& text);

private:
    TTimeDomain domain_;
};

} // namespace lumetra
