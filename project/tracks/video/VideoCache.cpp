#include "project/tracks/video/VideoCache.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

int32_t gCacheSize = 1;
VideoCache* gCache = nullptr;

} // namespace

void VideoCache::cacheSizeChanged(UValue* value, int32_t direction)
{
    if (!value)
        return;
    if (direction != 0)
        gCacheSize = value->getValue();
    else
        value->setValue(gCacheSize);
}

bool VideoCache::startUp()
{
    if (GPreferenceManager* manager = GPreferenceManager::getInstance()) {
        const char* folder[] = {tr("Event Display"), tr("Video"), nullptr};
        auto* size =
            new GPreferenceValue(3, tr("Video Cache Size"), &VideoCache::cacheSizeChanged, 0, new UIntValue(kMinSize, kMaxSize));
        size->setUnit("MB");
        size->setKey(kSection, kKey);
        size->setDescription("Video");
        manager->addPreference(size, folder, nullptr);
    }
    if (!gCache)
        gCache = new VideoCache;
    return true;
}

bool VideoCache::shutDown()
{
    if (gCache) {
        gCache->release();
        gCache = nullptr;
    }
    return true;
}

VideoCache* VideoCache::getInstance() { return gCache; }
int32_t VideoCache::getCacheSize() { return gCacheSize; }

void VideoCache::resetForTesting()
{
    shutDown();
    gCacheSize = 1;
}

void registerVideoCache()
{
    registerClass<VideoCache>(FShared::classRecord(), &createDefaultInstance<VideoCache>);
    registerClass<VideoImage>(FShared::classRecord(), &createDefaultInstance<VideoImage>);
    static FInitializer start(&VideoCache::startUp, "VideoCache");
    static FTerminator stop(&VideoCache::shutDown, "VideoCache");
}

} // namespace lumetra
