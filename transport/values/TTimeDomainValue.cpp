/*
 * Holds one time domain and translates it between a list index, a domain id and a translated name.
 * An index or a typed text is first resolved to a TTimeDomain and then goes through setDomain,
 * which stores it and tells dependents only when it differs. The notifying variants tell the owner
 * afterwards. A Samples entry chosen by index or id takes the transport's rate at the moment of
 * the call, so the stored domain does not follow a later change of that rate by itself.
 */
#include "transport/values/TTimeDomainValue.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "transport/TGTransport.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace lumetra {

TTimeDomainValue::TTimeDomainValue(const TTimeDomain& domain) : domain_(domain) { flags_ = kEnabled | kTypeNumber; }

TTimeDomain TTimeDomainValue::domainOfIndex(int32_t index)
{
    if (index == 0)
        return gTransport().getMusicalDomain();
    // Index and id part here: Samples is entry 8 but has another id, while for 1 to 7 the two are
    // the same number.
    if (index == kSamplesIndex)
        return TTimeDomain(kDomainSamples, gTransport().getSampleRate());
    if (index >= kDomainSeconds && index <= kDomain30dfps)
        return TTimeDomain(index);
    return gSecondsDomain;
}

void TTimeDomainValue::nameOf(const TTimeDomain& domain, CmStr& text)
{
    // The id is checked before timeDomainInfo is asked, so an unknown id gives an empty name and
    // is never looked up.
    const int32_t id = domain.getId();
    if (id == kDomainFilm16mm || id == kDomainFilm35mm || !isTimeDomainId(id)) {
        text.assign("");
        return;
    }
    text.assign(tr(timeDomainInfo(id).name));
}

void TTimeDomainValue::setDomainId(int32_t id)
{
    // Takes ids, not list indices: 8 gives Seconds here but Samples in domainOfIndex.
    if (id == kDomainMusical)
        setDomain(gTransport().getMusicalDomain());
    else if (id == kDomainSamples)
        setDomain(TTimeDomain(kDomainSamples, gTransport().getSampleRate()));
    else if (id >= kDomainSeconds && id <= kDomain30dfps)
        setDomain(TTimeDomain(id));
    else
        setDomain(gSecondsDomain);
}

void TTimeDomainValue::setDomain(const TTimeDomain& domain)
{
    if (domain_.isSameDomain(domain))
        return;
    domain_ = domain;
    changed(kHintChanged);
}

void TTimeDomainValue::setDomainAndNotify(const TTimeDomain& domain)
{
    setDomain(domain);
    notifyOwner();
}

void TTimeDomainValue::setValue(int32_t index) { setDomain(domainOfIndex(index)); }

int32_t TTimeDomainValue::getValue() const
{
    return domain_.getId() == kDomainSamples ? kSamplesIndex : domain_.getId();
}

void TTimeDomainValue::changeValue(int32_t index)
{
    setValue(index);
    notifyOwner();
}

void TTimeDomainValue::getString(CmStr& text) const { nameOf(domain_, text); }

void TTimeDomainValue::getStringForValue(int32_t index, CmStr& text)
{
    // domainOfIndex answers Seconds for an index outside the list, so without this check entry 9
    // would show that name instead of nothing.
    if (index < 0 || index >= kEntryCount) {
        text.assign("");
        return;
    }
    nameOf(domainOfIndex(index), text);
}

void TTimeDomainValue::setString(const char* text)
{
    if (!text)
        text = "";
    // This default stays when no name below matches.
    TTimeDomain domain;
    const char* samples = tr(timeDomainInfo(kDomainSamples).name);
    // Only this many leading bytes are compared, which lets "Samples 48000" match and leaves "
    // 48000" to be read as the rate.
    constexpr size_t kSamplesPrefix = 7;
    if (std::strcmp(text, tr(timeDomainInfo(kDomainMusical).name)) == 0) {
        domain = gTransport().getMusicalDomain();
    } else if (std::strlen(text) >= kSamplesPrefix && std::strncmp(text, samples, kSamplesPrefix) == 0) {
        // The rate follows the name; the reading does not depend on the user's locale.
        const char* rest = text + kSamplesPrefix;
        // std::from_chars skips neither blanks nor a leading plus, so both are stepped over by
        // hand.
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        if (*rest == '+')
            ++rest;
        double rate = kDefaultSampleRate;
        const auto [end, error] = std::from_chars(rest, rest + std::strlen(rest), rate);
        // from_chars also accepts "inf" and "nan", hence the test for a finite rate. Text after
        // the number is ignored: "Samples 48000 Hz" gives 48000.
        if (error != std::errc() || end == rest || !std::isfinite(rate) || rate <= 0.0)
            rate = kDefaultSampleRate;
        domain = TTimeDomain(kDomainSamples, rate);
    } else {
        for (int32_t id = kDomainSeconds; id <= kDomain30dfps; ++id)
            if (std::strcmp(text, tr(timeDomainInfo(id).name)) == 0) {
                domain = TTimeDomain(id);
                break;
            }
    }
    setDomainAndNotify(domain);
}

} // namespace lumetra

namespace lumetra {

void registerTimeDomainValueClasses()
{
    registerClass<TTimeDomainValue>(UValue::classRecord(), &createDefaultInstance<TTimeDomainValue>);
}

} // namespace lumetra
