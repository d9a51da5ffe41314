/*
 * Turns a time value into display fields, text and stored forms, and fields back into a value. The
 * domain decides the path: musical times go through the signature map, sample counts fill two
 * 32-bit halves, and other domains are cut into units by their field ranges. Fields carry no sign,
 * so getText takes the sign from the value and puts it in front. The text is built from a copy,
 * and the time itself is not altered.
 */
#include "transport/TTime.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace lumetra {

void TTime::split(TTimeFields& fields) const
{
    fields = TTimeFields{};
    double v = std::fabs(value_);
    const TTimeDomainInfo& info = domain_.getInfo();
    if (domain_.isMusical()) {
        // Rounds to the nearest tick and caps at the 32-bit limit before the cast, which is
        // undefined out of range. Not-a-number fails the first comparison and gets INT32_MAX, so
        // the next test turns it into 0.
        double rounded = std::floor(v + 0.5);
        int32_t ticks = rounded < 2147483647.0 ? static_cast<int32_t>(rounded) : INT32_MAX;
        if (!(rounded >= 0.0))
            ticks = 0;
        TBarPosition position;
        if (!domain_.getSignatureMap()->getBarPosition(ticks, position))
            return;
        fields.field[0] = position.bar;
        fields.field[1] = position.beat;
        // 120 ticks are a sixteenth, a quarter of the 480 in a quarter note: tick 350 gives 2
        // sixteenths and 110 ticks.
        fields.field[2] = position.tick / 120;
        fields.field[3] = position.tick % 120;
        return;
    }
    if (domain_.getId() == kDomainSamples) {
        double count = v + 0.5;
        // The limit lies a little below 2^63, past which the cast would be undefined; not-a-number
        // ends as 0.
        int64_t samples = count >= 9.2e18 ? INT64_MAX : (count >= 0.0 ? static_cast<int64_t>(count) : 0);
        // High half first: 4294967301 samples, which is 2^32 + 5, give the fields 1 and 5.
        fields.field[0] = static_cast<int32_t>(static_cast<uint64_t>(samples) >> 32);
        fields.field[1] = static_cast<int32_t>(static_cast<uint32_t>(samples));
        return;
    }
    int32_t units = info.toUnits(v);
    // Works from the finest field up, each taking the remainder and passing on the quotient. With
    // ranges 60 and 1000, 61500 units give 500, then 61 % 60 = 1. A range of 0 ends the split,
    // leaving that field and those before it at 0.
    for (int32_t i = info.fieldCount - 1; i >= 0; --i) {
        int32_t range = info.fieldRange[i];
        if (range == 0)
            break;
        fields.field[i] = units % range;
        units /= range;
    }
}

double TTime::join(const TTimeFields& fields) const
{
    const TTimeDomainInfo& info = domain_.getInfo();
    if (domain_.isMusical())
        return domain_.getSignatureMap()->barToTicks(
            fields.field[0], fields.field[1],
            static_cast<int32_t>(static_cast<uint32_t>(fields.field[2]) * 120u +
                                 static_cast<uint32_t>(fields.field[3])));
    if (domain_.getId() == kDomainSamples) {
        // The low half goes through uint32_t first; a negative field would otherwise extend its
        // sign over the high half.
        uint64_t count = (static_cast<uint64_t>(static_cast<uint32_t>(fields.field[0])) << 32) |
                         static_cast<uint32_t>(fields.field[1]);
        return static_cast<double>(static_cast<int64_t>(count));
    }
    // 32-bit arithmetic as the fields are typed: an out-of-range sum wraps.
    uint32_t units = 0;
    uint32_t scale = 1;
    // Mirrors split: each field weighs the product of the ranges after it. With ranges 60 and
    // 1000, fields 1 and 500 give 500 + 1 x 1000 = 1500.
    for (int32_t i = info.fieldCount - 1; i >= 0; --i) {
        units += static_cast<uint32_t>(fields.field[i]) * scale;
        scale *= static_cast<uint32_t>(info.fieldRange[i]);
    }
    return info.fromUnits(static_cast<int32_t>(units));
}

std::atomic<uint32_t> gTimeValueFlags{0};

void TTime::getText(CmStr& text, uint32_t options) const
{
    TTime shown(*this);
    // The offset is added before the split, so it can change the sign as well as the fields.
    if (!domain_.isMusical() && !(options & kTextNoOffset))
        shown.add(gTransport().getTimeOffset());
    TTimeFields fields;
    shown.split(fields);
    // A small negative time that rounds to nothing shows no minus: -0.2 samples print as 00000000.
    // This must be found before the fields are counted from 1 below, which would make them
    // nonzero.
    bool anyField = false;
    for (int32_t value : fields.field)
        anyField = anyField || value != 0;
    const char* sign = shown.value_ < 0.0 && anyField ? "-" : "";
    const TTimeDomainInfo& info = domain_.getInfo();
    char buffer[96];
    int32_t id = domain_.getId();
    if (id == kDomainSamples) {
        long long count = static_cast<long long>((static_cast<uint64_t>(static_cast<uint32_t>(fields.field[0])) << 32) |
                                                 static_cast<uint32_t>(fields.field[1]));
        std::snprintf(buffer, sizeof buffer, "%s%08lld", sign, count);
    } else {
        if (domain_.isMusical() && !(options & kTextZeroBased))
            for (int32_t i = 0; i < 3; ++i)
                ++fields.field[i];
        const int32_t* f = fields.field;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format belongs to the domain and may use fewer than five fields; printf ignores
        // surplus arguments.
        std::snprintf(buffer, sizeof buffer, info.format, sign, f[0], f[1], f[2], f[3], f[4]);
#pragma GCC diagnostic pop
        // Timecode is shown without its subframes unless they are asked for.
        if (id >= kDomain24fps && id <= kDomain30dfps &&
            !(gTimeValueFlags.load(std::memory_order_relaxed) & kShowSubframes)) {
            size_t length = std::char_traits<char>::length(buffer);
            // Cuts the last three characters, so a timecode format has to end in exactly three
            // characters of subframes.
            buffer[length >= 3 ? length - 3 : 0] = '\0';
        }
    }
    text.assign(buffer);
}

std::ostream& TTime::printOn(std::ostream& out) const
{
    CmStr text;
    getText(text);
    out << "TTime " << (text.block() ? text.block() : "") << '\n';
    return out;
}

bool TTime::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeDouble(value_) && domain_.write(archive);
}

bool TTime::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    double value;
    if (!stream || !stream->readDouble(value))
        return false;
    // Stored before the domain is read, so a failure there still leaves the new value.
    value_ = value;
    return domain_.read(archive);
}

bool TTime::saveAttributes(FAttributes& attributes)
{
    auto* domain = new FAttributes;
    // The domain's record is attached only once it is filled; on failure it is released here and
    // nothing has been written to `attributes`.
    if (!domain_.saveAttributes(*domain)) {
        domain->release();
        return false;
    }
    attributes.setFloat("Time", value_);
    return attributes.setAttributes("Domain", domain, true);
}

bool TTime::loadAttributes(FAttributes& attributes)
{
    FAttributes* domain = attributes.getAttributes("Domain");
    // The domain comes first, and without it the value is left alone, since the number means
    // nothing without its units.
    if (!domain || !domain_.loadAttributes(*domain))
        return false;
    // A record with a domain but no time loads as 0, not as a failure.
    double value = 0.0;
    attributes.getDouble("Time", value);
    value_ = value;
    return true;
}

void registerTimeValueClasses()
{
    registerClass<TTime>(CmObject::classRecord(), &createDefaultInstance<TTime>);
}

} // namespace lumetra
