#include "project/projectfilter/PFilterEvent.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/clips/PAudioClip.h"
#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "devices/core/PMidiEvent.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEventOperations.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "model/automation/MParamEvent.h"
#include "project/projectfilter/PFilterTimes.h"
#include "project/tracks/audio/MAudioEvent.h"

namespace lumetra {

namespace {

std::vector<PFilterEvent*>& liveList()
{
    static std::vector<PFilterEvent*> list;
    return list;
}

CmObject* objectOf(void* pointer) { return static_cast<CmObject*>(pointer); }
void* handOut(CmObject* object) { return object; }

MEvent* eventOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("MEvent") ? static_cast<MEvent*>(object) : nullptr;
}
MAudioEvent* audioEventOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("MAudioEvent") ? static_cast<MAudioEvent*>(object) : nullptr;
}
PEvent* playbackEventOf(void* pointer)
{
    CmObject* object = objectOf(pointer);
    return object && object->isA("PEvent") ? static_cast<PEvent*>(object) : nullptr;
}

// The lowest marker number, from 1, that no marker of the project's marker track uses.
int32_t freeMarkerNumber(MRoot* root)
{
    PMarkerDevice* device = root ? root->getMarkerDevice() : nullptr;
    MMarkerTrackEvent* track = device ? device->getTrack() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    std::vector<int32_t> used;
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* marker = dynamic_cast<MMarkerEvent*>(node->getEvent(i)))
            used.push_back(marker->getID());
    std::sort(used.begin(), used.end());
    int32_t number = 1;
    for (int32_t id : used)
        if (id == number)
            ++number;
        else if (id > number)
            break;
    return number;
}

} // namespace

PFilterEvent::PFilterEvent(MContext* context, MAccessor* accessor) : context_(context), accessor_(accessor)
{
    liveList().push_back(this);
    filterInterfaces::created();
}

PFilterEvent::~PFilterEvent()
{
    auto& live = liveList();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    filterInterfaces::destroyed();
    if (context_)
        context_->release();
    if (accessor_)
        accessor_->release();
    for (CmObject* event : list_)
        event->release();
}

int32_t PFilterEvent::accessorMode(int32_t componentMode)
{
    switch (componentMode) {
    case kFilterUnlocked: return MDataNode::kUnlocked;
    case kFilterWrite: return MDataNode::kWrite;
    default: return MDataNode::kRead;
    }
}

void PFilterEvent::append(CmObject* event)
{
    if (!event)
        return;
    event->retain();
    list_.push_back(event);
}

int32_t PFilterEvent::releaseAll()
{
    int32_t count = 0;
    while (!liveList().empty()) {
        delete liveList().back();
        ++count;
    }
    return count;
}

int32_t PFilterEvent::liveCursors() { return int32_t(liveList().size()); }

int32_t PFilterEvent::queryInterface(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultNoInterface;
    if ((iid && std::memcmp(iid, CmUnknownInterface::iidBytes, 16) == 0) ||
        (iid && std::memcmp(iid, PFilterEventInterface::iidBytes, 16) == 0)) {
        addRef();
        *object = static_cast<PFilterEventInterface*>(this);
        return kCmResultOk;
    }
    *object = nullptr;
    return kCmResultNoInterface;
}

uint32_t PFilterEvent::addRef() { return ++count_; }

uint32_t PFilterEvent::release()
{
    if (count_ == 0)
        return 0;
    if (--count_ == 0) {
        delete this;
        return 0;
    }
    return count_;
}

// ---- walking and editing the container

int32_t PFilterEvent::next(void** event)
{
    if (accessor_) {
        MEvent* current = accessor_->isDone() ? nullptr : accessor_->next();
        if (event)
            *event = handOut(current);
        return current ? kCmResultOk : kCmResultFalse;
    }
    if (list_.empty())
        return kCmResultFalse;
    if (!iterating_) {
        iterating_ = true;
        position_ = 0;
    }
    CmObject* current = position_ < list_.size() ? list_[position_++] : nullptr;
    if (event)
        *event = handOut(current);
    return current ? kCmResultOk : kCmResultFalse;
}

int32_t PFilterEvent::reset()
{
    if (accessor_)
        accessor_->first();
    else if (iterating_)
        position_ = 0;
    return kCmResultOk;
}

int32_t PFilterEvent::getCount(int32_t* count)
{
    if (count)
        *count = accessor_ ? accessor_->count() : int32_t(list_.size());
    return kCmResultOk;
}

int32_t PFilterEvent::getTrackEvent(void** track)
{
    if (track)
        *track = handOut(context_ ? context_->getTrackEvent() : nullptr);
    return kCmResultOk;
}

int32_t PFilterEvent::createEvent(int32_t kind, void** event)
{
    if (!accessor_ || !event)
        return kCmResultFalse;
    *event = nullptr;
    const TTimeDomain& domain = context_->getDomain();
    MEvent* made = nullptr;
    switch (kind) {
    case kFilterAudioEvent: made = new (std::nothrow) MAudioEvent(); break;
    case kFilterAudioPart: made = new (std::nothrow) MAudioPartEvent("", domain); break;
    case kFilterVideoEvent: made = new (std::nothrow) MVideoEvent(); break;
    case kFilterParamEvent: made = new (std::nothrow) MParamEvent(0.0, 0.0f, false); break;
    case kFilterMidiPart: made = new (std::nothrow) MMidiPartEvent("", domain); break;
    case kFilterNote: made = new (std::nothrow) MMidiNote(0, 0); break;
    case kFilterController: made = new (std::nothrow) MMidiController(0, 0); break;
    case kFilterMarker:
    case kFilterRangeMarker:
        if (MMarkerEvent* marker = kind == kFilterMarker ? new (std::nothrow) MMarkerEvent()
                                                         : new (std::nothrow) MRangeMarkerEvent()) {
            marker->setID(freeMarkerNumber(context_->getRoot()));
            made = marker;
        }
        break;
    default: return kCmResultFalse;
    }
    if (!made)
        return kCmResultFalse;
    filterFreeObjects::adopt(made);
    *event = handOut(made);
    return kCmResultOk;
}

int32_t PFilterEvent::getEventKind(void* object, int32_t* kind)
{
    CmObject* o = objectOf(object);
    if (!o || !kind)
        return kCmResultFalse;
    if (o->isA("MEvent")) {
        static const std::pair<const char*, int32_t> kOrder[] = {
            {"MAudioEvent", kFilterAudioEvent}, {"MAudioPartEvent", kFilterAudioPart}, {"MParamEvent", kFilterParamEvent},
            {"MMidiPartEvent", kFilterMidiPart}, {"MMidiNote", kFilterNote},           {"MMidiController", kFilterController},
            {"MMarkerEvent", kFilterMarker},     {"MVideoEvent", kFilterVideoEvent}};
        for (const auto& [name, code] : kOrder)
            if (o->isA(name)) {
                *kind = code;
                return kCmResultOk;
            }
        return kCmResultFalse;
    }
    if (o->isA("PAudioSegment")) {
        *kind = kFilterAudioEvent;
        return kCmResultOk;
    }
    if (o->isA("PMidiEvent")) {
        const uint8_t status = static_cast<PMidiEvent*>(o)->getStatus();
        *kind = status == 0x90 || status == 0x80 ? kFilterNote : kFilterController;
        return kCmResultOk;
    }
    return kCmResultFalse;
}

int32_t PFilterEvent::openEvent(void* event, int32_t mode, PFilterEventInterface** cursor)
{
    MEvent* e = eventOf(event);
    if (!cursor || !e || !context_)
        return kCmResultFalse;
    auto* context = new MContext(*context_, e);
    auto* opened = new PFilterEvent(context, e->createAccessor(accessorMode(mode)));
    *cursor = opened;
    return kCmResultOk;
}

int32_t PFilterEvent::insertEvent(void* event)
{
    MEvent* e = eventOf(event);
    if (!e || !accessor_)
        return kCmResultFalse;
    // The container's content filter; the default operations (a kind without its own)
    // hold no filter of their own.
    MEventOperations* operations = context_->getEventOperations();
    if (operations && operations != &MEventOperations::getDefault() && !operations->accepts(e))
        return kCmResultFalse;
    if (!accessor_->insert(e))
        return kCmResultFalse;
    filterFreeObjects::placed(e);
    return kCmResultOk;
}

int32_t PFilterEvent::removeEvent(void* event)
{
    MEvent* e = eventOf(event);
    if (!e || !accessor_ || !accessor_->contains(e))
        return kCmResultFalse;
    if (!accessor_->remove(e))
        return kCmResultFalse;
    // Free again: the component may place it elsewhere before its run ends.
    filterFreeObjects::adopt(e);
    return kCmResultOk;
}

// ---- names, times, mute and value words

void PFilterEvent::noteChanged(MEvent* event, bool markRange) const
{
    if (MDataNode* node = context_ ? context_->getNode() : nullptr)
        node->eventChanged(event, markRange);
}

int32_t PFilterEvent::setName(void* event, const char* name)
{
    MEvent* e = eventOf(event);
    if (!e || !accessor_)
        return kCmResultFalse;
    if (auto* audio = dynamic_cast<MAudioEvent*>(e))
        audio->setDescription(name);
    else
        e->setName(name ? name : "");
    noteChanged(e, false);
    return kCmResultOk;
}

int32_t PFilterEvent::getName(void* event, char* buffer)
{
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    if (auto* audio = dynamic_cast<MAudioEvent*>(e))
        copyFilterText(audio->getDescription(), buffer);
    else
        copyFilterText(e->getName(), buffer);
    return kCmResultOk;
}

double PFilterEvent::durationInEventDomain(const MEvent* event, const TTime& duration) const
{
    const TTimeDomain& own = context_->eventDomain(event);
    const TTimeDomain& given = duration.getDomain();
    if (own.isSameDomain(given) || (!own.isMusical() && !given.isMusical()))
        return duration.convertInto(own);
    // A musical duration depends on where it lies: it is laid from the event's start.
    const TTime start(context_->getDomain(), context_->addOrigin(event->getStart()));
    const double from = start.convertInto(given);
    const TTime end(given, from + duration.getValue());
    const TTimeDomain seconds(kDomainSeconds);
    const double global = end.convertInto(seconds) - start.convertInto(seconds);
    return context_->durationFromGlobal(event, global);
}

int32_t PFilterEvent::setStart(void* event, const PFilterTime* time)
{
    MEvent* e = eventOf(event);
    if (!e || !time || !context_)
        return kCmResultFalse;
    const TTime global = filtertime::fromRecord(*time, context_->getRoot());
    TTime local(context_->getDomain(), 0.0);
    context_->globalToLocalTime(global, local);
    e->setStart(local.getValue());
    return kCmResultOk;
}

int32_t PFilterEvent::getStart(void* event, PFilterTime* time)
{
    if (!time || !context_)
        return kCmResultFalse;
    if (PEvent* played = playbackEventOf(event)) {
        filtertime::toRecord(TTime(TTimeDomain(kDomainSeconds), played->getTime()), *time, context_->getRoot());
        return kCmResultOk;
    }
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    const TTime local(context_->getDomain(), e->getStart());
    TTime global(context_->getDomain(), 0.0);
    context_->localToGlobalTime(local, global);
    filtertime::toRecord(global, *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::setLength(void* event, const PFilterTime* time)
{
    MEvent* e = eventOf(event);
    if (!e || !time || !context_)
        return kCmResultFalse;
    e->setLength(durationInEventDomain(e, filtertime::fromRecord(*time, context_->getRoot())));
    return kCmResultOk;
}

int32_t PFilterEvent::getLength(void* event, PFilterTime* time)
{
    if (!time || !context_)
        return kCmResultFalse;
    if (PEvent* played = playbackEventOf(event)) {
        filtertime::toRecord(TTime(TTimeDomain(kDomainSeconds), played->getLength()), *time, context_->getRoot());
        return kCmResultOk;
    }
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    filtertime::toRecord(TTime(context_->eventDomain(e), e->getLength()), *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::setEnd(void* event, const PFilterTime* time)
{
    MEvent* e = eventOf(event);
    if (!e || !time || !context_)
        return kCmResultFalse;
    const TTime global = filtertime::fromRecord(*time, context_->getRoot());
    context_->setEventEndFromGlobal(e, global.convertInto(TTimeDomain(kDomainSeconds)));
    return kCmResultOk;
}

int32_t PFilterEvent::getEnd(void* event, PFilterTime* time)
{
    if (!time || !context_)
        return kCmResultFalse;
    if (PEvent* played = playbackEventOf(event)) {
        filtertime::toRecord(TTime(TTimeDomain(kDomainSeconds), played->getEnd()), *time, context_->getRoot());
        return kCmResultOk;
    }
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    filtertime::toRecord(TTime(context_->getDomain(), context_->eventEndLocal(e)), *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::setOffset(void* event, const PFilterTime* time)
{
    MEvent* e = eventOf(event);
    if (!e || !time || !context_)
        return kCmResultFalse;
    e->setOffset(durationInEventDomain(e, filtertime::fromRecord(*time, context_->getRoot())));
    return kCmResultOk;
}

int32_t PFilterEvent::getOffset(void* event, PFilterTime* time)
{
    if (!time || !context_)
        return kCmResultFalse;
    if (PEvent* played = playbackEventOf(event)) {
        filtertime::toRecord(TTime(TTimeDomain(kDomainSeconds), played->getOffset()), *time, context_->getRoot());
        return kCmResultOk;
    }
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    filtertime::toRecord(TTime(context_->eventDomain(e), e->getOffset()), *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::setMuted(void* event, bool muted)
{
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    e->setMuted(muted);
    noteChanged(e, true);
    return kCmResultOk;
}

int32_t PFilterEvent::isMuted(void* event, uint8_t* muted)
{
    MEvent* e = eventOf(event);
    if (!e || !muted)
        return kCmResultFalse;
    *muted = e->isMuted() ? 1 : 0;
    return kCmResultOk;
}

// The second value word: part and audio events keep one under this attribute, -1 until set.
namespace {
constexpr uint32_t kEventWordId = eventAttributeId("FWrd");
bool keepsEventWord(const MEvent* e) { return e->isPartEvent() || e->isA("MAudioEvent"); }
} // namespace

int32_t PFilterEvent::setEventWord(void* event, uint32_t word)
{
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    if (keepsEventWord(e))
        e->getAttributes().setInt64(kEventWordId, int64_t(word));
    noteChanged(e, true);
    return kCmResultOk;
}

int32_t PFilterEvent::getEventWord(void* event, uint32_t* word)
{
    if (!word)
        return kCmResultFalse;
    if (playbackEventOf(event)) {
        *word = 0;
        return kCmResultOk;
    }
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    int64_t stored = -1;
    *word = keepsEventWord(e) ? (e->getAttributes().getInt64(kEventWordId, stored) ? uint32_t(stored) : 0xFFFFFFFFu)
                              : 0u;
    return kCmResultOk;
}

int32_t PFilterEvent::setKey(void* event, uint32_t key)
{
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    if (auto* midi = dynamic_cast<MMidiEvent*>(e))
        midi->setKey(int32_t(key));
    return kCmResultOk;
}

int32_t PFilterEvent::getKey(void* event, uint32_t* key)
{
    if (!key)
        return kCmResultFalse;
    if (PEvent* played = playbackEventOf(event)) {
        auto* midi = dynamic_cast<PMidiEvent*>(played);
        *key = midi ? midi->getData1() : 0;
        return kCmResultOk;
    }
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultFalse;
    *key = e->isA("MMidiEvent") ? uint32_t(e->getKey()) : 0u;
    return kCmResultOk;
}

// ---- fades and crossfades

int32_t PFilterEvent::setFadeLength(void* event, const PFilterTime* time, bool fadeIn)
{
    MAudioEvent* e = audioEventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    if (!time || !context_)
        return kCmResultFalse;
    const TTime length = filtertime::fromRecord(*time, context_->getRoot());
    const TTimeDomain& own = context_->eventDomain(e);
    const bool direct = own.isSameDomain(length.getDomain()) || (!own.isMusical() && !length.getDomain().isMusical());
    if (!direct && !fadeIn)
        return kCmResultFalse;
    const double value = direct ? length.convertInto(own) : durationInEventDomain(e, length);
    if (fadeIn)
        e->setFadeInLength(value);
    else
        e->setFadeOutLength(value);
    return kCmResultOk;
}

int32_t PFilterEvent::setFadeInLength(void* event, const PFilterTime* time) { return setFadeLength(event, time, true); }
int32_t PFilterEvent::setFadeOutLength(void* event, const PFilterTime* time) { return setFadeLength(event, time, false); }

int32_t PFilterEvent::getFadeInLength(void* event, PFilterTime* time)
{
    MAudioEvent* e = audioEventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    if (!time || !context_)
        return kCmResultFalse;
    filtertime::toRecord(TTime(context_->eventDomain(e), e->getFadeInLength()), *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::getFadeOutLength(void* event, PFilterTime* time)
{
    MAudioEvent* e = audioEventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    if (!time || !context_)
        return kCmResultFalse;
    filtertime::toRecord(TTime(context_->eventDomain(e), e->getFadeOutLength()), *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::setFadeCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y,
                                   bool fadeIn)
{
    MAudioEvent* e = audioEventOf(event);
    if (count < 2 || !e || !x || !y)
        return kCmResultInvalidArgument;
    MFade* fade = fadeIn ? static_cast<MFade*>(e->getFadeIn()) : static_cast<MFade*>(e->getFadeOut());
    if (!fade)
        return kCmResultFalse;
    if (!fade->getCurve()) {
        fade->setLength(1.0);
        if (!fade->getCurve())
            return kCmResultFalse;
    }
    MInterpolator* curve = kind == 0 ? static_cast<MInterpolator*>(new MLinearInterpolator)
                                     : static_cast<MInterpolator*>(new MFramedSpline);
    for (int32_t i = 0; i < count; ++i)
        curve->addPoint(MPoint(x[i], y[i]));
    fade->setCurve(curve);
    return kCmResultOk;
}

int32_t PFilterEvent::setFadeInCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y)
{
    return setFadeCurve(event, kind, count, x, y, true);
}
int32_t PFilterEvent::setFadeOutCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y)
{
    return setFadeCurve(event, kind, count, x, y, false);
}

int32_t PFilterEvent::getFadeCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y, bool fadeIn)
{
    MAudioEvent* e = audioEventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    MInterpolator* curve = fadeIn ? e->getFadeInCurve() : e->getFadeOutCurve();
    if (!curve || !count)
        return kCmResultFalse;
    if (kind) {
        if (std::strcmp(curve->getClassName(), "MLinearInterpolator") == 0)
            *kind = 0;
        else if (std::strcmp(curve->getClassName(), "MFramedSpline") == 0)
            *kind = 1;
    }
    *count = curve->getPointCount();
    if (x && y)
        for (int32_t i = 0; i < *count; ++i) {
            const MPoint* point = curve->getPoint(i);
            x[i] = point ? point->x : 0.0;
            y[i] = point ? point->y : 0.0;
        }
    return kCmResultOk;
}

int32_t PFilterEvent::getFadeInCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y)
{
    return getFadeCurve(event, kind, count, x, y, true);
}
int32_t PFilterEvent::getFadeOutCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y)
{
    return getFadeCurve(event, kind, count, x, y, false);
}

int32_t PFilterEvent::createCrossFade(void* first, void* second)
{
    MAudioEvent* a = audioEventOf(first);
    MAudioEvent* b = audioEventOf(second);
    if (!a || !b || a == b || a->hasCrossFade())
        return kCmResultInvalidArgument;
    auto* crossfade = new MCrossFade(b);
    a->setCrossFade(crossfade);
    noteChanged(a, true);
    noteChanged(b, true);
    crossfade->markDirty();
    crossfade->release();
    return kCmResultOk;
}

int32_t PFilterEvent::getCrossFadePartner(void* event, void** partner)
{
    MAudioEvent* e = audioEventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    if (partner)
        *partner = handOut(e->getCrossFadeNext());
    return kCmResultOk;
}

// ---- volume, snap point, clip, MIDI fields

int32_t PFilterEvent::setVolume(void* event, float volume)
{
    MAudioEvent* e = audioEventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    e->setVolume(volume);
    return kCmResultOk;
}

int32_t PFilterEvent::getVolume(void* event, float* volume)
{
    CmObject* o = objectOf(event);
    float value = 0.0f;
    if (MAudioEvent* e = audioEventOf(event))
        value = e->getVolume();
    else if (o && o->isA("PAudioSegment"))
        value = static_cast<PAudioSegment*>(o)->getGain();
    else
        return kCmResultInvalidArgument;
    if (volume)
        *volume = value;
    return kCmResultOk;
}

int32_t PFilterEvent::setSnapPoint(void* event, const PFilterTime* time)
{
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    if (!time || !context_)
        return kCmResultFalse;
    e->setSnapPoint(durationInEventDomain(e, filtertime::fromRecord(*time, context_->getRoot())));
    return kCmResultOk;
}

int32_t PFilterEvent::getSnapPoint(void* event, PFilterTime* time)
{
    MEvent* e = eventOf(event);
    if (!e)
        return kCmResultInvalidArgument;
    if (!time || !context_)
        return kCmResultFalse;
    double value = e->getSnapPoint();
    if (auto* audio = dynamic_cast<MAudioEvent*>(e))
        value = std::clamp(audio->getSnapPoint(), 0.0, std::max(0.0, audio->getLength()));
    filtertime::toRecord(TTime(context_->eventDomain(e), value), *time, context_->getRoot());
    return kCmResultOk;
}

int32_t PFilterEvent::setClip(void* event, void* clip)
{
    CmObject* c = objectOf(clip);
    if (MAudioEvent* audio = audioEventOf(event)) {
        if (!c || !c->isA("PAudioClip"))
            return kCmResultInvalidArgument;
        audio->setClip(static_cast<PAudioClip*>(c));
        return kCmResultOk;
    }
    CmObject* o = objectOf(event);
    if (o && o->isA("MVideoEvent")) {
        if (!c || !c->isA("PVideoClip"))
            return kCmResultInvalidArgument;
        static_cast<MVideoEvent*>(o)->setNode(static_cast<PVideoClip*>(c));
        return kCmResultOk;
    }
    return kCmResultInvalidArgument;
}

int32_t PFilterEvent::getClip(void* event, void** clip)
{
    if (!clip)
        return kCmResultFalse;
    *clip = nullptr;
    CmObject* o = objectOf(event);
    if (o && o->isA("PAudioSegment") && !accessor_) {
        *clip = handOut(static_cast<PAudioSegment*>(o)->getSourceStream());
        return kCmResultOk;
    }
    if (MAudioEvent* audio = audioEventOf(event)) {
        *clip = handOut(audio->getClip());
        return kCmResultOk;
    }
    if (o && o->isA("MVideoEvent")) {
        *clip = handOut(static_cast<MVideoEvent*>(o)->getClip());
        return kCmResultOk;
    }
    return kCmResultInvalidArgument;
}

int32_t PFilterEvent::setMidiByte(void* event, int32_t which, int16_t value)
{
    CmObject* o = objectOf(event);
    if (!o || !o->isA("MMidiEvent"))
        return kCmResultInvalidArgument;
    auto* midi = static_cast<MMidiEvent*>(o);
    switch (which) {
    case 0:
        if (value >= 0 && value <= 15)
            midi->setChannel(value);
        break;
    case 1: midi->setData1(value & 0xFF); break;
    case 2: midi->setData2(value & 0xFF); break;
    default: midi->setData3(value & 0xFF); break;
    }
    return kCmResultOk;
}

int32_t PFilterEvent::getMidiByte(void* event, int32_t which, int16_t* value)
{
    // Model and playback events keep the same four fields.
    const auto byteOf = [which](const auto* midi) {
        return int16_t(which == 0   ? midi->getChannel()
                       : which == 1 ? midi->getData1()
                       : which == 2 ? midi->getData2()
                                    : midi->getData3());
    };
    CmObject* o = objectOf(event);
    int16_t read = 0;
    if (o && o->isA("MMidiEvent"))
        read = byteOf(static_cast<MMidiEvent*>(o));
    else if (o && o->isA("PMidiEvent"))
        read = byteOf(static_cast<PMidiEvent*>(o));
    else
        return kCmResultInvalidArgument;
    if (value)
        *value = read;
    return kCmResultOk;
}

int32_t PFilterEvent::setMidiChannel(void* event, int16_t channel) { return setMidiByte(event, 0, channel); }
int32_t PFilterEvent::getMidiChannel(void* event, int16_t* channel) { return getMidiByte(event, 0, channel); }
int32_t PFilterEvent::setMidiData1(void* event, int16_t value) { return setMidiByte(event, 1, value); }
int32_t PFilterEvent::getMidiData1(void* event, int16_t* value) { return getMidiByte(event, 1, value); }
int32_t PFilterEvent::setMidiData2(void* event, int16_t value) { return setMidiByte(event, 2, value); }
int32_t PFilterEvent::getMidiData2(void* event, int16_t* value) { return getMidiByte(event, 2, value); }
int32_t PFilterEvent::setMidiData3(void* event, int16_t value) { return setMidiByte(event, 3, value); }
int32_t PFilterEvent::getMidiData3(void* event, int16_t* value) { return getMidiByte(event, 3, value); }

} // namespace lumetra
