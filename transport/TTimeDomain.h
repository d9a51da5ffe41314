#pragma once
// Time domains: the unit of a time value. A linear domain counts seconds, frames,
// perforations or samples at a fixed period; the musical domain counts ticks through a
// tempo map and shows them in bars through a signature map, holding one reference on each.
// The domain description table gives each domain's display fields and print format.

#include <cstdint>

namespace lumetra {

class FArchive;
class FAttributes;
class TTempoMap;
class TSignatureMap;
class TTime;

enum TTimeDomainId : int32_t {
    kDomainMusical = 0,
    kDomainSeconds = 1,
    kDomain24fps = 2,
    kDomain25fps = 3,
    kDomain2997fps = 4,
    kDomain30fps = 5,
    kDomain2997dfps = 6,
    kDomain30dfps = 7,
    kDomainFilm16mm = 8,
    kDomainFilm35mm = 9,
    kDomainSamples = 10,
};
inline constexpr int32_t kTimeDomainCount = 11;
inline constexpr bool isTimeDomainId(int32_t id) { return id >= 0 && id < kTimeDomainCount; }

// The display fields of a time, left to right; Samples holds its 64-bit count in the first
// two, high word first.
struct TTimeFields {
    int32_t field[5] = {0, 0, 0, 0, 0};
};

// One row of the domain description table.
struct TTimeDomainInfo {
    int32_t fieldCount;
    int32_t fieldRange[5];
    // A non-negative value to a count of the smallest display unit, and back.
    int32_t (*toUnits)(double value);
    double (*fromUnits)(int32_t units);
    char separators[5];
    uint8_t widths[5];
    // Bit k: the field k places from the right is a decimal fraction.
    uint32_t fractionMask;
    // The sign text, then the fields.
    const char* format;
    // The name the domain choice shows.
    const char* name;
    // Seconds per unit; 0 for the musical domain and Samples, whose periods vary.
    double period;
};

// The row of a domain id; the id must be 0 .. 10.
const TTimeDomainInfo& timeDomainInfo(int32_t id);

// The drop-frame labels of ids 6 and 7: real frames to label subframes and back.
int32_t dropFrameToUnits(double realFrames);
double dropFrameFromUnits(int32_t units);

class TTimeDomain {
public:
    // Seconds.
    TTimeDomain() = default;
    // The linear domain of an id; the rate matters for Samples only (a rate of 0 or below
    // is taken as 44100). Id 0 gives Seconds, since a musical domain needs its maps.
    explicit TTimeDomain(int32_t id, double sampleRate = 44100.0);
    // The musical domain over both maps, one reference taken on each; without either map
    // the domain is Seconds.
    TTimeDomain(TTempoMap* tempoMap, TSignatureMap* signatureMap);
    TTimeDomain(const TTimeDomain& other);
    TTimeDomain& operator=(const TTimeDomain& other) { assign(other); return *this; }
    ~TTimeDomain();

    void assign(const TTimeDomain& other);
    void setType(int32_t id, double sampleRate = 44100.0);
    // Makes the domain musical over the maps (Seconds when either is missing).
    void setMaps(TTempoMap* tempoMap, TSignatureMap* signatureMap);
    // Id 1, period 1.
    void setSeconds();

    int32_t getId() const { return id_; }
    bool isMusical() const { return id_ == kDomainMusical; }
    // Seconds per unit of a linear domain; 0 for the musical domain.
    double getPeriod() const { return isMusical() ? 0.0 : storage_.period; }
    TTempoMap* getTempoMap() const { return isMusical() ? storage_.maps.tempo : nullptr; }
    TSignatureMap* getSignatureMap() const { return isMusical() ? storage_.maps.signature : nullptr; }
    const TTimeDomainInfo& getInfo() const { return timeDomainInfo(id_); }

    // Same id, and the same period or the same two maps.
    bool isSameDomain(const TTimeDomain& other) const
    {
        if (id_ != other.id_)
            return false;
        if (isMusical())
            return storage_.maps.tempo == other.storage_.maps.tempo &&
                   storage_.maps.signature == other.storage_.maps.signature;
        return storage_.period == other.storage_.period;
    }
    bool operator==(const TTimeDomain& other) const { return isSameDomain(other); }

    // A value of this domain expressed in the target domain. 0.0 stays 0.0; no rounding.
    double convertValue(double value, const TTimeDomain& target) const
    {
        if (value == 0.0 || isSameDomain(target))
            return value;
        if (!isMusical() && !target.isMusical())
            return value * storage_.period / target.storage_.period;
        return convertThroughMaps(value, target);
    }
    // The time's value converted from its own domain into this one.
    double convertTime(const TTime& time) const;

    // The binary form: the id, then the period or the two streamed maps. read fails (and
    // leaves Seconds) on a short stream, an id outside 0 .. 10, a period that is not a
    // positive finite number, or maps that cannot be read.
    bool read(FArchive& archive);
    bool write(FArchive& archive) const;
    // The "Domain" record: "Type", then "Period" or "Tempo Track" and "Signature Track".
    bool loadAttributes(FAttributes& attributes);
    bool saveAttributes(FAttributes& attributes) const;

private:
    double convertThroughMaps(double value, const TTimeDomain& target) const;
    void releaseMaps();
    void adoptMaps(TTempoMap* tempoMap, TSignatureMap* signatureMap);

    int32_t id_ = kDomainSeconds;
    union Storage {
        double period;
        struct {
            TTempoMap* tempo;
            TSignatureMap* signature;
        } maps;
    } storage_{1.0};
};

// The process-wide Seconds domain.
extern const TTimeDomain gSecondsDomain;

} // namespace lumetra
