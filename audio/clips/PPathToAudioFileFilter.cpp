/*
 * Makes a new PAudioClip from an FNPath object, with the type of the named file judged in accepts
 * and the clip built in convert. Registration sets up the class and a start-up hook that hands one
 * filter instance to the application's converter.
 */
#include "audio/clips/PPathToAudioFileFilter.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"

namespace lumetra {

bool PPathToAudioFileFilter::accepts(CmObject* object)
{
    return object && object->isA("FNPath") && AudioFile::isAudioFilePath(static_cast<FPath*>(object));
}

CmObject* PPathToAudioFileFilter::convert(CmObject* object)
{
    if (!object || !object->isA("FNPath"))
        return nullptr;
    return new PAudioClip(static_cast<FNPath*>(object));
}

bool PPathToAudioFileFilter::registerFilter()
{
    UConverter::getConverter().addObjectFilter(new PPathToAudioFileFilter);
    return true;
}

void registerPathToAudioFileFilterClasses()
{
    registerClass<PPathToAudioFileFilter>(UObjectFilter::classRecord(), &createDefaultInstance<PPathToAudioFileFilter>, 0);
    // Being static, the hook is constructed once, however often this function runs.
    static FInitializer hook(&PPathToAudioFileFilter::registerFilter, "PPathToAudioFileFilter", "PPathToVideoFileFilter");
}

} // namespace lumetra
