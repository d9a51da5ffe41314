/*
 * Keeps a project's setup values in step between three sources: the settings section, a positional
 * binary record and a named attribute tree. New setups start from built-in defaults and may then
 * take the section's values, while loaded projects overwrite them from one of the two stored
 * forms. The binary form depends on field order and class version; the named form depends on
 * matching key names. Each way in repairs the sample rate and sample size, but the named form
 * accepts more than the other two.
 */
#include "project/document/PArrangeSetup.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TTimeDomain.h"

#include <cmath>

namespace lumetra {

namespace {

// Used for the settings section and the binary record: 16 and 24 pass, and 32 becomes 24 here
// although loadAttributes would keep it.
int32_t binarySampleSize(int32_t size) { return size == 16 || size == 24 ? size : 24; }

bool saveTime(FAttributes& attributes, const char* name, TTime& time)
{
    auto* tree = new FAttributes;
    if (!time.saveAttributes(*tree)) {
        // An unfilled tree has not been handed to the attributes yet, so it must be released here.
        tree->release();
        return false;
    }
    return attributes.setAttributes(name, tree, true);
}

void loadTime(const FAttributes& attributes, const char* name, TTime& time)
{
    // A missing subtree leaves the time as it was, so a partial store keeps the current value.
    if (FAttributes* tree = attributes.getAttributes(name))
        time.loadAttributes(*tree);
}

} // namespace

PArrangeSetup::PArrangeSetup(bool loadDefaults)
    : start(gSecondsDomain, 0.0), length(gSecondsDomain, 600.0), displayOffset(gSecondsDomain, 0.0)
{
    if (loadDefaults)
        loadSettings();
}

float PArrangeSetup::checkedSampleRate(float rate)
{
    // NaN fails both comparisons and so also ends as 44100. Both bounds are accepted: 10000 stays,
    // 8000 becomes 44100.
    return rate >= kMinSampleRate && rate <= kMaxSampleRate ? rate : kDefaultSampleRate;
}

void PArrangeSetup::loadSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, true);
    if (!section)
        return;
    double rate;
    // Without a rate the section is taken as never written: nothing of it applies.
    if (!section->lookupDouble("Sample Rate", rate))
        return;
    sampleRate = checkedSampleRate(float(rate));
    int32_t integer;
    double seconds;
    // Each further key is optional, and a missing one keeps the default. The time display format
    // is not among them.
    if (section->lookupInt("Frame Type", integer))
        frameType = integer;
    if (section->lookupDouble("Start Time", seconds))
        start = TTime(gSecondsDomain, seconds);
    if (section->lookupDouble("Length", seconds))
        length = TTime(gSecondsDomain, seconds);
    if (section->lookupDouble("Display Offset", seconds))
        displayOffset = TTime(gSecondsDomain, seconds);
    if (section->lookupInt("Sample Size", integer))
        sampleSize = integer;
    if (section->lookupInt("Panlaw", integer))
        panLaw = integer;
    if (section->lookupInt("Record Filetype", integer))
        recordFile = integer;
    // Runs after the lookup so that it covers the stored value as well as the default.
    sampleSize = binarySampleSize(sampleSize);
}

bool PArrangeSetup::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The order is the file format. The two closing zeros are reserved words that read consumes
    // and drops.
    const bool ok = start.write(archive) && length.write(archive) && stream->writeInt32(frameType) &&
                    stream->writeInt32(timeFormat) && stream->writeFloat(sampleRate) &&
                    stream->writeInt32(sampleSize) && displayOffset.write(archive) && stream->writeInt32(panLaw) &&
                    stream->writeInt32(recordFile) && stream->writeInt32(0) && stream->writeInt32(0);
    return ok && archive.getError() == 0;
}

bool PArrangeSetup::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    const int32_t version = archive.getClassVersion();
    float rate = kDefaultSampleRate;
    bool ok = start.read(archive) && length.read(archive) && stream->readInt32(frameType) &&
              stream->readInt32(timeFormat) && stream->readFloat(rate) && stream->readInt32(sampleSize);
    // The repairs run even after a failed read, so the object never keeps an out-of-range rate or
    // size.
    sampleRate = checkedSampleRate(rate);
    sampleSize = binarySampleSize(sampleSize);
    // For a version 0 record the display offset, pan law and record file type keep the values they
    // had before.
    if (ok && version > 0) {
        int32_t reserved;
        ok = displayOffset.read(archive) && stream->readInt32(panLaw) && stream->readInt32(recordFile) &&
             stream->readInt32(reserved) && stream->readInt32(reserved);
    }
    return ok && archive.getError() == 0;
}

bool PArrangeSetup::saveAttributes(FAttributes& attributes)
{
    return saveTime(attributes, "Start", start) && saveTime(attributes, "Length", length) &&
           saveTime(attributes, "DisplayOffset", displayOffset) && attributes.setInt("FrameType", frameType) &&
           attributes.setInt("TimeFormat", timeFormat) && attributes.setInt("SampleSize", sampleSize) &&
           attributes.setInt("PanLaw", panLaw) && attributes.setInt("RecordFile", recordFile) &&
           attributes.setFloat("SampleRate", sampleRate);
}

bool PArrangeSetup::loadAttributes(FAttributes& attributes)
{
    loadTime(attributes, "Start", start);
    loadTime(attributes, "Length", length);
    loadTime(attributes, "DisplayOffset", displayOffset);
    attributes.getInt32("FrameType", frameType);
    attributes.getInt32("TimeFormat", timeFormat);
    attributes.getInt32("SampleSize", sampleSize);
    attributes.getInt32("PanLaw", panLaw);
    attributes.getInt32("RecordFile", recordFile);
    float rate = sampleRate;
    attributes.getFloat("SampleRate", rate);
    // Taken as stored, short of values no device could run with.
    sampleRate = std::isfinite(rate) && rate > 0.0f ? rate : kDefaultSampleRate;
    if (sampleSize != 16 && sampleSize != 24 && sampleSize != 32)
        sampleSize = 24;
    return true;
}

void registerArrangeSetupClasses()
{
    registerClass<PArrangeSetup>(FShared::classRecord(), &createDefaultInstance<PArrangeSetup>,
                                 PArrangeSetup::kClassVersion);
}

} // namespace lumetra
