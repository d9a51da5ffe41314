/*
 * Stores the version record as three length-prefixed texts followed by one int32, and loads it
 * back in the same order, so write and read must change together.
 */
#include "project/document/PAppVersion.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

PAppVersion::PAppVersion(const char* application, const char* version, const char* date, int32_t fileVersion)
    : application_(application), version_(version), date_(date), fileVersion_(fileVersion)
{
}

PAppVersion PAppVersion::current() { return PAppVersion(kApplicationName, kVersionText, kBuildDate, kFileVersion); }

bool PAppVersion::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The chain stops at the first failure, so no later field is written out of place.
    return stream && application_.write(archive) && version_.write(archive) && date_.write(archive) &&
           stream->writeInt32(fileVersion_);
}

bool PAppVersion::read(FArchive& archive)
{
    // Breaks the build if the string class's limit and this record's limit ever differ, because
    // read relies on the string's own check.
    static_assert(CmStr::kMaxStoredLength == kMaxTextLength, "texts are read with the record's own bound");
    FByteStream* stream = archive.getStream();
    return stream && application_.read(archive) && version_.read(archive) && date_.read(archive) &&
           stream->readInt32(fileVersion_);
}

void registerAppVersionClasses()
{
    registerClass<PAppVersion>(CmObject::classRecord(), &createDefaultInstance<PAppVersion>);
}

} // namespace lumetra
