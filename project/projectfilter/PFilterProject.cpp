#include "project/projectfilter/PFilterProject.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/misc/UConverter.h"
#include "foundation/text/UTranslator.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MGroupEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/commands/MCommand.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/projectfilter/PFilterEvent.h"
#include "project/projectfilter/PFilterPlayback.h"
#include "project/projectfilter/PFilterTimes.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

namespace lumetra {

namespace {

CmObject* objectOf(void* pointer) { return static_cast<CmObject*>(pointer); }
void* handOut(CmObject* object) { return object; }

MTrackEvent* trackOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("MTrackEvent") ? static_cast<MTrackEvent*>(object) : nullptr;
}
PMediaDescriptor* mediaOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("PMediaDescriptor") ? static_cast<PMediaDescriptor*>(object) : nullptr;
}
AudioStream* streamOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("AudioStream") ? static_cast<AudioStream*>(object) : nullptr;
}
PAudioClip* audioClipOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("PAudioClip") ? static_cast<PAudioClip*>(object) : nullptr;
}

const char* mediaClass(int32_t kind)
{
    return kind == kFilterAudioMedia ? "PAudioClip" : kind == kFilterVideoMedia ? "PVideoClip" : "PMediaDescriptor";
}
const char* trackClass(int32_t kind)
{
    switch (kind) {
    case kFilterAudioTrack: return "MAudioTrackEvent";
    case kFilterMidiTrack: return "MMidiTrackEvent";
    case kFilterAutomationTrack: return "MAutomationTrackEvent";
    case kFilterVideoTrack: return "MVideoTrackEvent";
    case kFilterMarkerTrack: return "MMarkerTrackEvent";
    default: return "MTrackEvent";
    }
}

// Every track of the project, folders' tracks included, in the order of the tree.
std::vector<MTrackEvent*> allTracks(MRoot* root)
{
    std::vector<MTrackEvent*> tracks;
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::Mode(0));
    MGroupEvent::collectTracksOf(root->getNode(), list, true);
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* track = dynamic_cast<MTrackEvent*>(list.at(i)))
            tracks.push_back(track);
    return tracks;
}

// The project's own track list in order, through a read accessor.
std::vector<MEvent*> listedTracks(MRoot* root, bool& opened)
{
    std::vector<MEvent*> tracks;
    MAccessor* accessor = root && root->getNode() ? root->getNode()->createAccessor(MDataNode::kRead) : nullptr;
    opened = accessor != nullptr;
    if (!accessor)
        return tracks;
    accessor->first();
    while (!accessor->isDone())
        if (MEvent* event = accessor->next())
            tracks.push_back(event);
    accessor->release();
    return tracks;
}

bool fullPathOf(const FPath* path, CmStr& out) { return path && path->getFullPath(out) && out.length() > 0; }

// The events of a node through an accessor of the mode: the event at the index, or none.
MEvent* eventAt(MDataNode* node, int32_t index)
{
    if (!node || index < 0)
        return nullptr;
    MAccessor* accessor = node->createAccessor(MDataNode::kRead);
    if (!accessor)
        return nullptr;
    MEvent* event = index < accessor->count() ? accessor->at(index) : nullptr;
    accessor->release();
    return event;
}

bool removeAt(MDataNode* node, int32_t index)
{
    if (!node || index < 0)
        return false;
    MAccessor* accessor = node->createAccessor(MDataNode::kWrite);
    if (!accessor)
        return false;
    MEvent* event = index < accessor->count() ? accessor->at(index) : nullptr;
    const bool removed = event && accessor->remove(event);
    accessor->release();
    if (removed)
        event->release();
    return removed;
}

} // namespace

PFilterProject::PFilterProject(PArrangement* document) : document_(document) {}

PFilterProject::~PFilterProject()
{
    filterFreeObjects::releaseUnplaced();
    if (MRoot* r = root())
        r->updateTracks();
    if (rootContext_)
        rootContext_->release();
}

void PFilterProject::detach() { document_ = nullptr; }

MRoot* PFilterProject::root() const { return document_ ? document_->getRoot() : nullptr; }
PPool* PFilterProject::pool() const
{
    MRoot* r = root();
    return r ? r->getPool() : nullptr;
}

MContext* PFilterProject::rootContext()
{
    if (!rootContext_ && root())
        rootContext_ = new MContext(root());
    return rootContext_;
}

int32_t PFilterProject::queryInterface(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultNoInterface;
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, PFilterProjectInterface::iidBytes)) {
        *object = static_cast<PFilterProjectInterface*>(this);
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

// ---- settings

int32_t PFilterProject::frameTypeOf(int32_t framesPerSecond, bool dropFrame)
{
    switch (framesPerSecond) {
    case 24: return dropFrame ? 0 : kDomain24fps;
    case 25: return dropFrame ? 0 : kDomain25fps;
    case 29: return dropFrame ? kDomain2997dfps : kDomain2997fps;
    case 30: return dropFrame ? kDomain30dfps : kDomain30fps;
    default: return 0;
    }
}

int32_t PFilterProject::setSampleRate(float rate)
{
    MRoot* r = root();
    // A rate that is no positive number would make every sample position meaningless.
    if (!r || !(rate > 0.0f) || std::isnan(rate))
        return kCmResultFalse;
    r->setSampleRate(rate);
    if (PArrangeSetup* setup = document_->getSetup())
        setup->sampleRate = rate;
    return kCmResultOk;
}

int32_t PFilterProject::getSampleRate(float* rate)
{
    MRoot* r = root();
    if (!r || !rate)
        return kCmResultFalse;
    *rate = r->getSampleRate();
    return kCmResultOk;
}

int32_t PFilterProject::setSampleSize(int32_t bits)
{
    MRoot* r = root();
    if (!r)
        return kCmResultFalse;
    r->setRecordBits(float(bits));
    if (PArrangeSetup* setup = document_->getSetup())
        setup->sampleSize = bits;
    return kCmResultOk;
}

int32_t PFilterProject::getSampleSize(int32_t* bits)
{
    MRoot* r = root();
    if (!r || !bits)
        return kCmResultFalse;
    *bits = int32_t(r->getRecordBits());
    return kCmResultOk;
}

int32_t PFilterProject::setFrameRate(int32_t framesPerSecond, bool dropFrame)
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup)
        return kCmResultFalse;
    const int32_t type = frameTypeOf(framesPerSecond, dropFrame);
    if (type == 0)
        return kCmResultInvalidArgument;
    setup->frameType = type;
    return kCmResultOk;
}

int32_t PFilterProject::getFrameRate(int32_t* framesPerSecond, bool* dropFrame)
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup || !framesPerSecond || !dropFrame)
        return kCmResultFalse;
    static const int32_t kRates[] = {24, 25, 29, 30, 29, 30};
    const int32_t type = setup->frameType;
    if (type < kDomain24fps || type > kDomain30dfps) {
        *framesPerSecond = 30;
        *dropFrame = false;
    } else {
        *framesPerSecond = kRates[type - kDomain24fps];
        *dropFrame = type >= kDomain2997dfps;
    }
    return kCmResultOk;
}

int32_t PFilterProject::setTimeFormat(int32_t format, double rate)
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup)
        return kCmResultFalse;
    TTimeDomain domain;
    domain.setSeconds();
    filtertime::makeDomain(format, rate, domain, root());
    setup->timeFormat = domain.getId();
    return kCmResultOk;
}

int32_t PFilterProject::setStart(const PFilterTime* time)
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup || !time)
        return kCmResultFalse;
    setup->start.setTime(filtertime::fromRecord(*time, root()));
    return kCmResultOk;
}

int32_t PFilterProject::getStart(PFilterTime* time)
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup || !time)
        return kCmResultFalse;
    filtertime::toRecord(setup->start, *time, root());
    return kCmResultOk;
}

int32_t PFilterProject::setLength(const PFilterTime* time, bool onlyIfLonger)
{
    MRoot* r = root();
    if (!r || !time)
        return kCmResultFalse;
    const TTime length = filtertime::fromRecord(*time, r);
    const double seconds = length.convertInto(TTimeDomain(kDomainSeconds));
    if (onlyIfLonger && seconds < r->getLength())
        return kCmResultOk;
    r->setLength(seconds);
    if (PArrangeSetup* setup = document_->getSetup())
        setup->length.setTime(length);
    return kCmResultOk;
}

int32_t PFilterProject::getLength(PFilterTime* time)
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup || !time)
        return kCmResultFalse;
    filtertime::toRecord(setup->length, *time, root());
    return kCmResultOk;
}

int32_t PFilterProject::getName(char* buffer)
{
    MRoot* r = root();
    if (!r)
        return kCmResultFalse;
    const char* name = r->getName();
    copyFilterText(name && *name ? name : tr("Untitled"), buffer);
    return kCmResultOk;
}

// ---- media pool

int32_t PFilterProject::getMediaCount(int32_t kind, int32_t* count)
{
    PPool* p = pool();
    if (!p || !count)
        return kCmResultFalse;
    *count = p->countMedia(mediaClass(kind));
    return kCmResultOk;
}

int32_t PFilterProject::createMedia(int32_t kind, const char* path, void** media)
{
    if (media)
        *media = nullptr;
    PPool* p = pool();
    if (!p || !path || !*path)
        return kCmResultFalse;
    auto* file = new FNPath(path, kPathFile);
    std::vector<PMediaDescriptor*> holding;
    p->collectMediaWithFile(file, holding);
    if (!holding.empty()) {
        file->release();
        return kCmResultFalse;
    }
    CmObject* made = UConverter::getConverter().convert(file, mediaClass(kind));
    auto* item = dynamic_cast<PMediaDescriptor*>(made);
    if (!item && made)
        made->release();
    if (!item && kind == kFilterAudioMedia)
        item = new PAudioClip(file);
    else if (!item && kind == kFilterVideoMedia)
        item = new PVideoClip(file);
    file->release();
    if (!item)
        return kCmResultFalse;
    PMediaDescriptor* placed = p->addMedia(item);
    item->release();
    if (media)
        *media = handOut(placed);
    return kCmResultOk;
}

int32_t PFilterProject::getMedia(int32_t kind, int32_t index, void** media)
{
    PPool* p = pool();
    if (!p)
        return kCmResultFalse;
    PMediaDescriptor* item = index >= 0 ? p->getMediaAt(index, mediaClass(kind)) : nullptr;
    if (media)
        *media = handOut(item);
    return item ? kCmResultOk : kCmResultFalse;
}

int32_t PFilterProject::findMedia(const char* path, void** media)
{
    PPool* p = pool();
    if (!p || !path)
        return kCmResultFalse;
    std::vector<PMediaDescriptor*> items;
    p->collectMedia(items);
    for (PMediaDescriptor* item : items) {
        CmStr full;
        if (fullPathOf(item->getFile(0), full) && std::strcmp(full.text(), path) == 0) {
            if (media)
                *media = handOut(item);
            return kCmResultOk;
        }
    }
    if (media)
        *media = nullptr;
    return kCmResultFalse;
}

int32_t PFilterProject::addMedia(void* media)
{
    PPool* p = pool();
    if (!p)
        return kCmResultFalse;
    PMediaDescriptor* item = mediaOf(media);
    if (!item)
        return media ? kCmResultFalse : kCmResultOk;
    return p->addMedia(item) == item ? kCmResultOk : kCmResultFalse;
}

int32_t PFilterProject::removeMedia(void* media)
{
    PPool* p = pool();
    PMediaDescriptor* item = mediaOf(media);
    if (!p || !item)
        return kCmResultFalse;
    p->removeMedia(item);
    return kCmResultOk;
}

int32_t PFilterProject::getMediaKind(void* object, int32_t* kind)
{
    CmObject* o = objectOf(object);
    if (!o || !kind)
        return kCmResultFalse;
    *kind = kFilterAnyMedia;
    if (o->isA("PAudioClip") || o->isA("AudioStream"))
        *kind = kFilterAudioMedia;
    else if (o->isA("PVideoClip"))
        *kind = kFilterVideoMedia;
    return kCmResultOk;
}

int32_t PFilterProject::getMediaPath(void* object, char* buffer)
{
    CmStr full;
    if (PMediaDescriptor* item = mediaOf(object)) {
        if (!fullPathOf(item->getFile(0), full))
            return kCmResultFalse;
    } else if (AudioStream* stream = streamOf(object)) {
        if (!fullPathOf(stream->getPath(), full))
            return kCmResultFalse;
    } else {
        return kCmResultFalse;
    }
    copyFilterText(full.text(), buffer);
    return kCmResultOk;
}

int32_t PFilterProject::setMediaPath(void* media, const char* path)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !path)
        return kCmResultFalse;
    auto* file = new FNPath(path, kPathFile);
    item->setPath(file, 0);
    file->release();
    return kCmResultOk;
}

int32_t PFilterProject::getMediaName(void* object, char* buffer)
{
    if (PMediaDescriptor* item = mediaOf(object)) {
        copyFilterText(item->getName().text(), buffer);
        return kCmResultOk;
    }
    AudioStream* stream = streamOf(object);
    CmStr base;
    if (!stream || !stream->getPath() || !stream->getPath()->getBaseName(base))
        return kCmResultFalse;
    copyFilterText(base.text(), buffer);
    return kCmResultOk;
}

int32_t PFilterProject::getChannelCount(void* object, int32_t* count)
{
    if (count)
        *count = 0;
    if (PAudioClip* clip = audioClipOf(object)) {
        if (count)
            *count = clip->getChannelCount();
        return kCmResultOk;
    }
    if (AudioStream* stream = streamOf(object)) {
        if (count)
            *count = stream->getNumChannels();
        return kCmResultOk;
    }
    return kCmResultFalse;
}

int32_t PFilterProject::getMediaSampleRate(void* object, float* rate)
{
    double value = 0.0;
    if (PAudioClip* clip = audioClipOf(object))
        value = clip->getSampleRate();
    else if (AudioStream* stream = streamOf(object))
        value = stream->getSampleRate();
    else
        return kCmResultFalse;
    if (rate)
        *rate = float(value);
    return kCmResultOk;
}

int32_t PFilterProject::getBitsPerSample(void* object, int32_t* bits)
{
    int32_t value = 0;
    if (PAudioClip* clip = audioClipOf(object))
        value = clip->getBitsPerSample();
    else if (AudioStream* stream = streamOf(object))
        value = stream->getBitsPerSample();
    else
        return kCmResultFalse;
    if (bits)
        *bits = value;
    return kCmResultOk;
}

int32_t PFilterProject::getAudioFolder(char* buffer)
{
    PPool* p = pool();
    FNPath* folder = p ? p->getFolderPath() : nullptr;
    if (!folder)
        return kCmResultFalse;
    FNPath audio(*folder);
    audio.descend("Audio", kPathFolder);
    if (!FNFileSystem::getNativeFileSystem().exists(&audio))
        return kCmResultFalse;
    copyFilterText(audio.nativePath().c_str(), buffer);
    return kCmResultOk;
}

int32_t PFilterProject::markMediaCreated(void* media)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item)
        return kCmResultFalse;
    item->setMediaFlags(PMediaDescriptor::kCreated, true);
    return kCmResultOk;
}

int32_t PFilterProject::checkMediaFiles(void* object)
{
    if (PMediaDescriptor* item = mediaOf(object))
        return item->checkFiles() ? kCmResultOk : kCmResultFalse;
    if (AudioStream* stream = streamOf(object))
        return stream->getPath() && FNFileSystem::getNativeFileSystem().exists(stream->getPath()) ? kCmResultOk
                                                                                                : kCmResultFalse;
    return kCmResultFalse;
}

int32_t PFilterProject::deleteMedia(void* media)
{
    PPool* p = pool();
    PMediaDescriptor* item = mediaOf(media);
    if (!p || !item)
        return kCmResultFalse;
    item->retain();
    item->deleteFile();
    p->removeMedia(item);
    item->release();
    return kCmResultOk;
}

int32_t PFilterProject::hasSourceInfo(void* media, bool* has)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !has)
        return kCmResultFalse;
    *has = item->hasTapeRef();
    return kCmResultOk;
}

namespace {
// Changes one field of the item's source reference (made when it has none) and stores it.
template <class Change>
void changeSourceInfo(PMediaDescriptor* item, Change change)
{
    const bool stored = item->hasTapeRef();
    PSourceInfo* info = item->getTapeRef();
    if (stored)
        info = static_cast<PSourceInfo*>(info->clone());
    change(*info);
    item->setTapeRef(info);
}
} // namespace

int32_t PFilterProject::setSourceChannel(void* media, int32_t channel)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item)
        return kCmResultFalse;
    changeSourceInfo(item, [&](PSourceInfo& info) { info.setChannel(channel); });
    return kCmResultOk;
}

int32_t PFilterProject::getSourceChannel(void* media, int32_t* channel)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !channel)
        return kCmResultFalse;
    *channel = 0;
    if (item->hasTapeRef())
        *channel = item->getTapeRef()->getChannel();
    return kCmResultOk;
}

int32_t PFilterProject::setSourceName(void* media, const char* name)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !name)
        return kCmResultFalse;
    changeSourceInfo(item, [&](PSourceInfo& info) { info.setName(name); });
    return kCmResultOk;
}

int32_t PFilterProject::getSourceName(void* media, char* buffer)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !buffer)
        return kCmResultFalse;
    CmStr name;
    if (item->hasTapeRef())
        item->getTapeRef()->getName(name);
    copyFilterText(name.text(), buffer);
    return kCmResultOk;
}

int32_t PFilterProject::setSourceStart(void* media, const PFilterTime* time)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !time)
        return kCmResultFalse;
    const TTime start(TTimeDomain(kDomainSeconds), time->value);
    changeSourceInfo(item, [&](PSourceInfo& info) { info.setStart(start); });
    return kCmResultOk;
}

int32_t PFilterProject::getSourceStart(void* media, PFilterTime* time)
{
    PMediaDescriptor* item = mediaOf(media);
    if (!item || !time)
        return kCmResultFalse;
    double seconds = 0.0;
    if (item->hasTapeRef()) {
        TTime start;
        item->getTapeRef()->getStart(start);
        seconds = start.convertInto(TTimeDomain(kDomainSeconds));
    }
    time->value = seconds;
    time->rate = 1.0;
    time->format = kFilterSeconds;
    return kCmResultOk;
}

// ---- tracks

int32_t PFilterProject::openTrackEvents(void* track, int32_t mode, PFilterEventInterface** cursor)
{
    MTrackEvent* t = trackOf(track);
    MContext* context = rootContext();
    if (!t || !cursor || !context)
        return kCmResultFalse;
    auto* trackContext = new MContext(*context, t);
    *cursor = new PFilterEvent(trackContext, t->createAccessor(PFilterEvent::accessorMode(mode)));
    return kCmResultOk;
}

int32_t PFilterProject::openPlaybackEvents(void* track, int32_t, PFilterEventInterface** cursor)
{
    MTrackEvent* t = trackOf(track);
    MContext* context = rootContext();
    if (!t || !cursor || !context || !(t->isA("MAudioTrackEvent") || t->isA("MMidiTrackEvent")))
        return kCmResultFalse;
    auto* made = new PFilterEvent(new MContext(*context, t), nullptr);
    collectPlaybackEvents(*context, t, [made](CmObject* event) { made->append(event); });
    *cursor = made;
    return kCmResultOk;
}

int32_t PFilterProject::createTrack(int32_t kind, void** track)
{
    MRoot* r = root();
    if (!r || !track)
        return kCmResultFalse;
    const auto make = [r](const char* name) -> MTrackEvent* {
        CmObject* made = FComponentManager::createComponent(r, "Track Class", name);
        auto* t = dynamic_cast<MTrackEvent*>(made);
        if (!t && made)
            made->release();
        return t;
    };
    MTrackEvent* made = nullptr;
    switch (kind) {
    case kFilterAudioTrack: made = make("Audio"); break;
    case kFilterMidiTrack:
        made = make("MIDI");
        if (made)
            made->setDomain(TTimeDomain(r->getTempoMap(), r->getSignatureMap()));
        break;
    case kFilterVideoTrack:
        for (MTrackEvent* existing : allTracks(r))
            if (existing->isA("MVideoTrackEvent"))
                return kCmResultFalse;
        made = make(MVideoTrackEvent::kName);
        break;
    case kFilterMarkerTrack: {
        PMarkerDevice* device = r->getMarkerDevice();
        MMarkerTrackEvent* markers = device ? device->getTrack() : nullptr;
        if (!markers)
            return kCmResultFalse;
        for (MTrackEvent* existing : allTracks(r))
            if (existing == markers)
                return kCmResultFalse;
        *track = handOut(markers);
        return kCmResultOk;
    }
    default: return kCmResultFalse;
    }
    if (!made)
        return kCmResultFalse;
    filterFreeObjects::adopt(made);
    *track = handOut(made);
    return kCmResultOk;
}

int32_t PFilterProject::insertTrack(void* track)
{
    MTrackEvent* t = trackOf(track);
    MRoot* r = root();
    if (!t || !r || !r->getNode())
        return kCmResultFalse;
    MAccessor* accessor = r->getNode()->createAccessor(MDataNode::kWrite);
    if (!accessor)
        return kCmResultFalse;
    // The marker track is the marker device's and stays its; the list takes a reference.
    const bool shared = t->isA("MMarkerTrackEvent");
    if (shared)
        t->retain();
    const bool inserted = accessor->insert(t);
    if (!inserted && shared)
        t->release();
    if (inserted)
        filterFreeObjects::placed(t);
    accessor->release();
    return inserted ? kCmResultOk : kCmResultFalse;
}

int32_t PFilterProject::removeTrack(void* track)
{
    MTrackEvent* t = trackOf(track);
    MDataNode* list = t ? t->getParentNode() : nullptr;
    if (!list)
        return kCmResultFalse;
    MAccessor* accessor = list->createAccessor(MDataNode::kWrite);
    if (!accessor)
        return kCmResultFalse;
    const bool removed = accessor->contains(t) && accessor->remove(t);
    accessor->release();
    if (!removed)
        return kCmResultFalse;
    if (t->isA("MMarkerTrackEvent"))
        t->release(); // the list's reference; the marker device keeps its own
    else
        filterFreeObjects::adopt(t);
    return kCmResultOk;
}

int32_t PFilterProject::getTrackKind(void* track, int32_t* kind)
{
    MTrackEvent* t = trackOf(track);
    if (!t || !kind)
        return kCmResultFalse;
    for (int32_t code : {kFilterAudioTrack, kFilterMidiTrack, kFilterVideoTrack, kFilterAutomationTrack})
        if (t->isA(trackClass(code))) {
            *kind = code;
            return kCmResultOk;
        }
    return kCmResultFalse;
}

int32_t PFilterProject::getTrack(int32_t index, int32_t kind, void** track)
{
    if (track)
        *track = nullptr;
    bool opened = false;
    const std::vector<MEvent*> tracks = listedTracks(root(), opened);
    if (!opened)
        return kCmResultFalse;
    int32_t position = 0;
    for (MEvent* t : tracks)
        if (t->isA(trackClass(kind)) && position++ == index) {
            if (track)
                *track = handOut(t);
            return kCmResultOk;
        }
    return kCmResultFalse;
}

int32_t PFilterProject::getTrackCount(int32_t kind, int32_t* count)
{
    bool opened = false;
    const std::vector<MEvent*> tracks = listedTracks(root(), opened);
    if (!opened || !count)
        return kCmResultFalse;
    *count = 0;
    for (MEvent* t : tracks)
        if (t->isA(trackClass(kind)))
            ++*count;
    return kCmResultOk;
}

int32_t PFilterProject::setTrackLocked(void* track, bool locked)
{
    MTrackEvent* t = trackOf(track);
    if (!t)
        return kCmResultFalse;
    t->setLocked(locked);
    return kCmResultOk;
}

int32_t PFilterProject::setTrackName(void* track, const char* name)
{
    MTrackEvent* t = trackOf(track);
    if (!t)
        return kCmResultFalse;
    t->setName(name ? name : "");
    if (MDataNode* node = t->getNode())
        node->changed(0);
    return kCmResultOk;
}

int32_t PFilterProject::getEventName(void* event, char* buffer)
{
    CmObject* o = objectOf(event);
    if (!o || !o->isA("MEvent"))
        return kCmResultFalse;
    copyFilterText(static_cast<MEvent*>(o)->getName(), buffer);
    return kCmResultOk;
}

int32_t PFilterProject::setTrackTimeFormat(void* track, int32_t format, double rate)
{
    MTrackEvent* t = trackOf(track);
    MRoot* r = root();
    if (!t || !r)
        return kCmResultFalse;
    TTimeDomain domain;
    domain.setSeconds();
    filtertime::makeDomain(format, rate, domain, r);
    if (t->getDomain().isSameDomain(domain))
        return kCmResultOk;
    // The track and what it holds move into the domain keeping their places in the
    // project; a component's run is no user action, so no undo step is left.
    auto* macro = new MMacroCommand;
    t->collectDomainChange(MContext(r), macro, domain);
    macro->executeNow();
    macro->release();
    if (!t->getDomain().isSameDomain(domain))
        t->setDomain(domain); // a track whose node is not made yet
    return kCmResultOk;
}

int32_t PFilterProject::getTrackTimeFormat(void* track, int32_t* format, double* rate)
{
    MTrackEvent* t = trackOf(track);
    if (!t || !root() || !format || !rate)
        return kCmResultFalse;
    filtertime::formatOf(t->getDomain(), *format, *rate);
    return kCmResultOk;
}

int32_t PFilterProject::setTrackChannels(void* track, int32_t channels)
{
    CmObject* o = objectOf(track);
    if (!o || !o->isA("MAudioTrackEvent"))
        return kCmResultFalse;
    auto* audio = static_cast<MAudioTrackEvent*>(o);
    const bool stereo = channels >= 2;
    if (audio->isStereo() != stereo)
        audio->setStereo(stereo);
    return kCmResultOk;
}

// ---- tempo and signature

int32_t PFilterProject::setTempo(double position, int32_t ticksPerQuarter, double bpm)
{
    MRoot* r = root();
    MTempoTrackEvent* tempo = r ? r->getTempoTrack() : nullptr;
    if (!tempo || ticksPerQuarter <= 0 || !(bpm > 0.0))
        return kCmResultFalse;
    return tempo->setTempo(position * filtertime::kHostTicks / ticksPerQuarter, float(bpm), 0) ? kCmResultOk
                                                                                                : kCmResultFalse;
}

int32_t PFilterProject::removeTempo(int32_t index)
{
    MRoot* r = root();
    MTempoTrackEvent* tempo = r ? r->getTempoTrack() : nullptr;
    if (!tempo)
        return kCmResultFalse;
    return removeAt(tempo->getNode(), index) ? kCmResultOk : kCmResultFalse;
}

int32_t PFilterProject::getTempo(int32_t index, int32_t ticksPerQuarter, double* position, float* bpm)
{
    MRoot* r = root();
    MTempoTrackEvent* tempo = r ? r->getTempoTrack() : nullptr;
    if (!tempo || ticksPerQuarter <= 0)
        return kCmResultFalse;
    auto* event = dynamic_cast<MTempoEvent*>(eventAt(tempo->getNode(), index));
    if (!event)
        return kCmResultFalse;
    if (position)
        *position = event->getStart() * ticksPerQuarter / filtertime::kHostTicks;
    if (bpm)
        *bpm = float(60.0 / double(event->getSecondsPerBeat()));
    return kCmResultOk;
}

int32_t PFilterProject::setSignature(double position, int32_t ticksPerQuarter, int32_t numerator, int32_t denominator)
{
    MRoot* r = root();
    MSignatureTrackEvent* signature = r ? r->getSignatureTrack() : nullptr;
    if (!signature || ticksPerQuarter <= 0)
        return kCmResultFalse;
    signature->setSignature(int32_t(std::trunc(position * filtertime::kHostTicks / ticksPerQuarter)),
                            int16_t(numerator), int16_t(denominator));
    return kCmResultOk;
}

int32_t PFilterProject::removeSignature(int32_t index)
{
    MRoot* r = root();
    MSignatureTrackEvent* signature = r ? r->getSignatureTrack() : nullptr;
    if (!signature)
        return kCmResultFalse;
    return removeAt(signature->getNode(), index) ? kCmResultOk : kCmResultFalse;
}

int32_t PFilterProject::getSignature(int32_t index, int32_t ticksPerQuarter, double* position, int32_t* numerator,
                                     int32_t* denominator)
{
    MRoot* r = root();
    MSignatureTrackEvent* signature = r ? r->getSignatureTrack() : nullptr;
    if (!signature || ticksPerQuarter <= 0)
        return kCmResultFalse;
    auto* event = dynamic_cast<MTimeSignatureEvent*>(eventAt(signature->getNode(), index));
    if (!event)
        return kCmResultFalse;
    if (position)
        *position = double(event->getPosition()) * ticksPerQuarter / filtertime::kHostTicks;
    if (numerator)
        *numerator = event->getNumerator();
    if (denominator)
        *denominator = event->getDenominator();
    return kCmResultOk;
}

} // namespace lumetra
