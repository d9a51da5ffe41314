/*
 * Describes where the loudspeakers of an output stand and turns their angles into a channel mask.
 * An arrangement owns a fixed set of speaker objects, created once and kept until it is destroyed;
 * the count only decides how many of them take part in lookups, comparison and storage. Both types
 * can be stored as a sequential binary record, whose fields must be read in the order written, or
 * as named attributes. For the mask, each speaker in turn gets a type bit chosen by its azimuth
 * and by the bits already taken.
 */
#include "zovhost/mixer/ZOVSpeakerArrangement.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace lumetra {

// ---------------------------------------------------------------- one speaker

float ZOVSpeakerProperties::normalizedAzimuth(double degrees)
{
    // A remainder, not repeated steps of 360: a stored -1e30 would never step into range.
    if (degrees >= 1000.0 || !std::isfinite(degrees))
        return float(degrees);
    // Shifting by 90 puts the seam of the circle at -90, and results lie above -90 up to and
    // including 270. fmod keeps the sign of its input, hence the correction: -180 gives -90, then
    // 270, and comes out as 180. Both -90 and 270 come out as 270.
    double turned = std::fmod(degrees + 90.0, 360.0);
    if (turned <= 0.0)
        turned += 360.0;
    return float(turned - 90.0);
}

// Only degrees are folded into one turn; radians are converted as they are. Values from 1000
// degrees up pass unfolded and so stay above 360, where getSpeakerTypeForAzimuth has a branch of
// its own.
void ZOVSpeakerProperties::setAzimuth(double value, bool radians)
{
    azimuth_ = radians ? float(180.0 * value / std::numbers::pi) : normalizedAzimuth(value);
}

void ZOVSpeakerProperties::setElevation(double value, bool radians)
{
    elevation_ = radians ? float(180.0 * value / std::numbers::pi) : float(value);
}

// Compares the strings by content and the floats exactly. The output number is left out, so two
// speakers that differ only in their output count as equal.
bool ZOVSpeakerProperties::isEqual(const CmObject* other) const
{
    const auto* o = dynamic_cast<const ZOVSpeakerProperties*>(other);
    return o && std::strcmp(name_.text(), o->name_.text()) == 0 && std::strcmp(label_.text(), o->label_.text()) == 0 &&
           azimuth_ == o->azimuth_ && elevation_ == o->elevation_ && radius_ == o->radius_;
}

// The output number is not part of this record, so reading one back leaves the speaker's current
// output in place. The attribute form does store it.
bool ZOVSpeakerProperties::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const bool ok = stream && name_.write(archive) && label_.write(archive) && stream->writeFloat(azimuth_) &&
                    stream->writeFloat(elevation_) && stream->writeFloat(radius_);
    return ok && archive.getError() == kArchiveNoError;
}

bool ZOVSpeakerProperties::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const bool ok = stream && name_.read(archive) && label_.read(archive) && stream->readFloat(azimuth_) &&
                    stream->readFloat(elevation_) && stream->readFloat(radius_);
    return ok && archive.getError() == kArchiveNoError;
}

bool ZOVSpeakerProperties::saveAttributes(FAttributes& attributes)
{
    return attributes.setString("Name", name_, true) && attributes.setString("Label", label_, true) &&
           attributes.setFloat("Azimuth", azimuth_) && attributes.setFloat("Elevation", elevation_) &&
           attributes.setFloat("Radius", radius_) && attributes.setInt("Output", output_);
}

// The results of the lookups are ignored, so a missing key does not make the load fail. The
// azimuth is stored unfolded here; ZOVSpeakerArrangement::loadAttributes folds it when it copies
// the speaker.
bool ZOVSpeakerProperties::loadAttributes(FAttributes& attributes)
{
    attributes.getString("Name", name_);
    attributes.getString("Label", label_);
    attributes.getFloat("Azimuth", azimuth_);
    attributes.getFloat("Elevation", elevation_);
    attributes.getFloat("Radius", radius_);
    attributes.getInt32("Output", output_);
    return true;
}

// ---------------------------------------------------------------- the arrangement

CmStr ZOVSpeakerArrangement::labelFor(const char* name, bool japanese)
{
    if (japanese)
        return CmStr(name);
    CmStr label;
    // Takes the first char of the name, so "Left" is labelled "L". The name must not be null.
    label.format("%c", name[0]);
    return label;
}

ZOVSpeakerArrangement::ZOVSpeakerArrangement()
{
    const bool japanese = UTranslator::instance().isLanguage("jp");
    const char* names[kMaxSpeakers] = {UTranslator::instance().translate("Left"),
                                       UTranslator::instance().translate("Right")};
    // Left and Right stand 30 degrees to either side of 90. These defaults give the type bits 0x1
    // and 0x2.
    const float azimuths[kMaxSpeakers] = {120.0f, 60.0f};
    for (int32_t i = 0; i < kMaxSpeakers; ++i) {
        speakers_[i] = new ZOVSpeakerProperties();
        speakers_[i]->setName(names[i]);
        speakers_[i]->setLabel(labelFor(names[i], japanese).text());
        speakers_[i]->setAzimuth(azimuths[i]);
        speakers_[i]->setOutput(i);
    }
}

// Delegating first gives the copy its own speaker objects, so the two arrangements never share
// one. Speakers beyond the count keep their default values.
ZOVSpeakerArrangement::ZOVSpeakerArrangement(const ZOVSpeakerArrangement& other) : ZOVSpeakerArrangement()
{
    name_ = other.name_;
    count_ = other.count_;
    lfeGain_ = other.lfeGain_;
    for (int32_t i = 0; i < count_; ++i) {
        const ZOVSpeakerProperties& from = *other.speakers_[i];
        ZOVSpeakerProperties& to = *speakers_[i];
        to.setName(from.getName().text());
        to.setLabel(from.getLabel().text());
        to.setAzimuth(from.getAzimuth());
        to.setElevation(from.getElevation());
        to.setRadius(from.getRadius());
        to.setOutput(from.getOutput());
    }
}

ZOVSpeakerArrangement::~ZOVSpeakerArrangement()
{
    // Releases the whole array, not just the first count_ entries, because the constructor creates
    // all of them.
    for (ZOVSpeakerProperties* speaker : speakers_)
        speaker->release();
}

// Clamping here is what lets the loops over count_ index the array without a check of their own.
void ZOVSpeakerArrangement::setCount(int32_t count) { count_ = count < 0 ? 0 : count > kMaxSpeakers ? kMaxSpeakers : count; }

ZOVSpeakerProperties* ZOVSpeakerArrangement::getSpeaker(int32_t index) const
{
    return index >= 0 && index < count_ ? speakers_[index] : nullptr;
}

// The order of the tests matters because their ranges overlap: narrow ranges come first and apply
// only while their bit is unused, then wider ones take what is left. At 92 degrees the first
// speaker gets 0x4; a second one there finds it taken and gets 0x40. An azimuth that fits nothing
// returns 0, which adds no bit to the mask.
uint32_t ZOVSpeakerArrangement::getSpeakerTypeForAzimuth(float a, uint32_t used)
{
    auto free = [used](uint32_t bit) { return (used & bit) == 0; };
    if (std::fabs(a - 90.0f) < 4.0f && free(0x4))
        return 0x4;
    // Two comparisons, because this direction lies on the seam of the folded range: -88 and 268
    // are both within 4 degrees of it.
    if ((std::fabs(a + 90.0f) < 4.0f || std::fabs(a - 270.0f) < 4.0f) && free(0x100))
        return 0x100;
    if (a >= -10.0f && a <= 30.0f && free(0x400))
        return 0x400;
    if (((a >= 150.0f && a <= 180.0f) || (a >= -180.0f && a <= -170.0f)) && free(0x200))
        return 0x200;
    if (a > -90.0f && a < 0.0f)
        return 0x20;
    if (a > 180.0f && a < 270.0f)
        return 0x10;
    if (a >= 60.1f && a < 90.0f && free(0x80))
        return 0x80;
    if (a > 90.0f && a <= 119.9f && free(0x40))
        return 0x40;
    if (a > 10.0f && a < 90.0f)
        return 0x2;
    if (a > 90.0f && a <= 170.0f)
        return 0x1;
    // Not reachable for a folded azimuth, which ends at 270.
    if (a >= 360.0f)
        return 0x8;
    return 0;
}

uint32_t ZOVSpeakerArrangement::getChannelMask(int32_t* order) const
{
    uint32_t mask = 0;
    uint32_t types[kMaxSpeakers] = {};
    for (int32_t i = 0; i < count_; ++i) {
        // The mask so far is passed in, so the result depends on the order of the speakers:
        // earlier ones have first choice of the bits.
        types[i] = getSpeakerType(*speakers_[i], mask);
        mask |= types[i];
    }
    if (order) {
        for (int32_t k = 0; k < count_; ++k)
            order[k] = k;
        // A speaker's rank is the number of speakers with a smaller type bit, and order[rank]
        // names the speaker for that place. Azimuths 60 and 120 give types 0x2 and 0x1, so order
        // becomes {1, 0}.
        for (int32_t i = 0; i < count_; ++i) {
            int32_t rank = 0;
            for (int32_t j = 0; j < count_; ++j)
                rank += types[j] < types[i] ? 1 : 0;
            order[rank] = i;
        }
    }
    return mask;
}

bool ZOVSpeakerArrangement::isEqual(const CmObject* other) const
{
    const auto* o = dynamic_cast<const ZOVSpeakerArrangement*>(other);
    if (!o || std::strcmp(name_.text(), o->name_.text()) != 0 || count_ != o->count_ || lfeGain_ != o->lfeGain_)
        return false;
    for (int32_t i = 0; i < count_; ++i)
        if (!speakers_[i]->isEqual(o->speakers_[i]))
            return false;
    return true;
}

bool ZOVSpeakerArrangement::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    bool ok = stream && name_.write(archive) && stream->writeFloat(lfeGain_) && stream->writeInt32(count_);
    for (int32_t i = 0; ok && i < count_; ++i)
        ok = speakers_[i]->write(archive);
    return ok && archive.getError() == kArchiveNoError;
}

bool ZOVSpeakerArrangement::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t stored = 0;
    if (!stream || !name_.read(archive) || !stream->readFloat(lfeGain_) || !stream->readInt32(stored))
        return false;
    // Only the count is clamped; the loop below still runs to the stored number, so that data
    // following the arrangement is read from the right position. A negative number gives no
    // speakers and no loop.
    setCount(stored);
    // Every stored record is consumed; a record that does not read ends it (a count
    // larger than the bytes left runs out there).
    ZOVSpeakerProperties scratch;
    for (int32_t i = 0; i < stored; ++i) {
        ZOVSpeakerProperties& into = i < kMaxSpeakers ? *speakers_[i] : scratch;
        if (!into.read(archive))
            return false;
    }
    return archive.getError() == kArchiveNoError;
}

bool ZOVSpeakerArrangement::saveAttributes(FAttributes& attributes)
{
    bool ok = attributes.setString("Name", name_, true) && attributes.setFloat("LfeGain", lfeGain_) &&
              attributes.setInt("NbChannels", count_);
    for (int32_t i = 0; ok && i < count_; ++i)
        ok = attributes.appendObject("Speaker", speakers_[i]);
    return ok;
}

bool ZOVSpeakerArrangement::loadAttributes(FAttributes& attributes)
{
    attributes.getString("Name", name_);
    attributes.getFloat("LfeGain", lfeGain_);
    int32_t count = count_;
    // Without a stored number the present count stays and limits the loop below.
    if (attributes.getInt32("NbChannels", count))
        setCount(count);
    // Found out before the loop, since it decides who owns the objects that getNextObject returns.
    const bool handsOver = [&] {
        CmObject* member = attributes.getObject("Speaker");
        return member && member->isA("CmLinkedList");
    }();
    for (int32_t i = 0; i < count_; ++i) {
        // The values are copied into the arrangement's own speakers, so no loaded object is kept.
        // If fewer are stored than counted, the loop ends and the remaining speakers keep what
        // they had.
        CmObject* object = attributes.getNextObject("Speaker", "ZOVSpeakerProperties");
        if (!object)
            break;
        const auto& from = static_cast<const ZOVSpeakerProperties&>(*object);
        ZOVSpeakerProperties& to = *speakers_[i];
        to.setName(from.getName().text());
        to.setLabel(from.getLabel().text());
        to.setAzimuth(from.getAzimuth());
        to.setElevation(from.getElevation());
        to.setRadius(from.getRadius());
        to.setOutput(from.getOutput());
        // The linked-list form hands over a reference; the object-list form lends it.
        if (handsOver)
            object->release();
    }
    return true;
}

// Registers each class with a function that creates a default instance of it.
void registerSpeakerArrangementClasses()
{
    registerClass<ZOVSpeakerProperties>(FShared::classRecord(), &createDefaultInstance<ZOVSpeakerProperties>);
    registerClass<ZOVSpeakerArrangement>(FShared::classRecord(), &createDefaultInstance<ZOVSpeakerArrangement>);
}

} // namespace lumetra
