/*
 * Finds the loud stretches of an audio range and hands them on as named markers. handle stops the
 * preview, takes the dialog's values into the parameters, stores them and then runs detection or
 * apply. Detection renders the range through the worker, which collects (start, end) pairs;
 * finishRegions widens, merges and names them. The result lives in regions_ and the parallel
 * spans_, which a preview reads to mute what lies outside. apply needs an earlier detection, since
 * it only sends copies of the regions found to the receiver.
 */
#include "audio/processing/shaping/PEvtdetection.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/processes/ProcessSupport.h"
#include "audio/processing/shaping/ShapingAlert.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumetra {

namespace {

constexpr const char* kSection = "Detect Silence";
// The longest region name in bytes: write cuts a longer one to it, and read refuses a larger
// length.
constexpr int32_t kMaxNameBytes = 10000;

// The integer entries in the order of the stored form.
struct IntEntry {
    const char* name;
    int32_t PEvtdetection::Parameters::*field;
};
// read and write both walk this table, so its order is part of the archive form: moving or adding
// a row would mix up the values of archives already stored. The names are the settings keys.
constexpr IntEntry kIntEntries[] = {
    {"Mode", &PEvtdetection::Parameters::mode},
    {"Mode Linked", &PEvtdetection::Parameters::linked},
    {"Close Threshold", &PEvtdetection::Parameters::closeThreshold},
    {"Open Threshold", &PEvtdetection::Parameters::openThreshold},
    {"Min Open", &PEvtdetection::Parameters::minOpen},
    {"Min Close", &PEvtdetection::Parameters::minClose},
    {"Pre-Roll", &PEvtdetection::Parameters::preRoll},
    {"Post-Roll", &PEvtdetection::Parameters::postRoll},
};

// A time of stored settings as whole frames, kept inside 32 bits.
int32_t clampedFrames(double frames) { return int32_t(std::clamp(std::trunc(frames), 0.0, double(INT32_MAX))); }

// The open/close machine over the frames of the range: a region opens above the open
// level and closes at or below the close level once it was open for the minimum time; a
// reopening within the minimum closed time continues the region before.
class PEvtDetectionWorker : public PAudioWorker {
public:
    explicit PEvtDetectionWorker(PEvtdetection* owner) : PAudioWorker(owner), work_(owner)
    {
        const PEvtdetection::Parameters& p = owner->parameters();
        // createWorker makes a worker only when there is a source, so none is checked here.
        rate_ = owner->getSource()->getSampleRate();
        // Thresholds are stored as thousandths of linear gain: 100 means a level of 0.1, which is
        // -20 dB.
        openLevel_ = double(p.openThreshold) / 1000.0;
        closeLevel_ = double(p.closeThreshold) / 1000.0;
        minOpen_ = clampedFrames(double(p.minOpen) * rate_ / 1000.0);
        minClose_ = clampedFrames(double(p.minClose) * rate_ / 1000.0);
        closedCount_ = minClose_; // the first opening always starts a region
    }

    int32_t processBlock(float* samples, int32_t frames) override
    {
        // runDetection sets computing_ to 0 around its render; outside of it the same worker plays
        // the preview.
        if (!work_->isComputing())
            return preview(samples, frames);
        for (int32_t i = 0; i < frames; ++i) {
            const int32_t p = processed_ + i;
            float level = 0.0f;
            for (int32_t c = 0; c < channels_; ++c)
                level = std::max(level, std::fabs(samples[int64_t(i) * channels_ + c]));
            if (open_) {
                ++openCount_;
                // With minOpen_ 4, a click at frame 10 counts 1 there and 4 at frame 13, where the
                // region closes as (10, 13) although the click is long over.
                if (double(level) <= closeLevel_ && openCount_ >= minOpen_) {
                    regions_.back().second = p;
                    // Kept for a reopening within the minimum closed time: the region then resumes
                    // its count instead of having to last the minimum again.
                    savedOpen_ = openCount_;
                    openCount_ = 0;
                    closedCount_ = 0;
                    open_ = false;
                }
            } else {
                if (double(level) > openLevel_) {
                    open_ = true;
                    // The closing frame sets the count to 0 and each quiet frame after it adds
                    // one. With minClose_ 3 and a close at frame 100, an opening at 103 finds 2
                    // and continues the region, while one at 104 finds 3 and starts a new one.
                    if (closedCount_ < minClose_ && !regions_.empty()) {
                        openCount_ = savedOpen_; // the gap was too short: the region goes on
                    } else {
                        regions_.emplace_back(p, p);
                        openCount_ = 1;
                        closedCount_ = 0;
                    }
                }
                ++closedCount_;
            }
        }
        processed_ += frames;
        if (int64_t(processed_) < getLength())
            return kGoOn;
        // A region still open has met no closing frame, so it ends with the range.
        if (open_)
            regions_.back().second = int32_t(getLength());
        // A range that never opens counts as a failed run; finishRegions is not reached, and the
        // count text stays at the zero set by runDetection.
        if (regions_.empty())
            return kFailed;
        work_->finishRegions(regions_, rate_);
        return kGoOn;
    }

private:
    int32_t preview(float* samples, int32_t frames)
    {
        // Without detected regions the audio passes unchanged; the check below would otherwise
        // mute all of it.
        if (!work_->getRegions().getCount())
            return kGoOn;
        // cursor_ lives as long as the worker, so the search goes on across block borders where it
        // stopped.
        for (int32_t i = 0; i < frames; ++i)
            if (!work_->isInRegion(int32_t(position_) + i, cursor_))
                std::fill_n(samples + int64_t(i) * channels_, channels_, 0.0f);
        return kGoOn;
    }

    PEvtdetection* work_;
    double rate_ = 44100.0;
    double openLevel_ = 0.0, closeLevel_ = 0.0;
    int32_t minOpen_ = 0, minClose_ = 0;
    int32_t processed_ = 0;
    int32_t closedCount_ = 0, openCount_ = 0, savedOpen_ = 0;
    bool open_ = false;
    // (start, end) in frames from the range start; a region still open has its end at its
    // start until it closes.
    std::vector<std::pair<int32_t, int32_t>> regions_;
    PEvtdetection::Cursor cursor_;
};

} // namespace

PEvtdetection::PEvtdetection()
{
    setName(tr("Detect Silence"));
    setOptions(0);
    regions_.setOwnershipMode(CmContainer::kModeOwned);
    parameters_.regionName = tr("Region");
    countText_ = tr("0  Regions Detected");
    // Loaded last, so that a stored region name replaces the translated default.
    loadSettings();
}

// Detected regions are not copied: markers and spans start empty, and a copy needs its own
// detection before apply has anything to send.
PEvtdetection::PEvtdetection(const PEvtdetection& other)
    : PAudioProcess(other), parameters_(other.parameters_), countText_(other.countText_), event_(other.event_),
      receiver_(other.receiver_)
{
    regions_.setOwnershipMode(CmContainer::kModeOwned);
}

PEvtdetection::~PEvtdetection() { clearRegions(); }

// Markers and spans describe the same regions by index and have to go together.
void PEvtdetection::clearRegions()
{
    regions_.removeAll();
    spans_.clear();
}

void PEvtdetection::loadSettings()
{
    FDefaults* settings = FDefaultPool::getSection(kSection, 0, false);
    if (!settings)
        return;
    for (const IntEntry& entry : kIntEntries)
        settings->lookupInt(entry.name, parameters_.*entry.field);
    int32_t value = 0;
    if (settings->lookupInt("Add Event", value))
        parameters_.addEvent = value != 0;
    if (settings->lookupInt("Add Region", value))
        parameters_.addRegion = value != 0;
    if (const char* name = settings->getString("Region Name"))
        parameters_.regionName = name;
    settings->lookupInt("Auto Number Start", parameters_.autoNumberStart);
}

void PEvtdetection::rememberSettings()
{
    FDefaults* settings = processes::section(kSection);
    if (!settings)
        return;
    for (const IntEntry& entry : kIntEntries)
        settings->setInt(entry.name, parameters_.*entry.field);
    settings->setInt("Add Event", parameters_.addEvent ? 1 : 0);
    settings->setInt("Add Region", parameters_.addRegion ? 1 : 0);
    settings->setString("Region Name", parameters_.regionName.c_str());
    settings->setInt("Auto Number Start", parameters_.autoNumberStart);
}

bool PEvtdetection::startUp()
{
    FDefaults* settings = processes::section(kSection);
    // Only an empty section is filled, so that values stored earlier are not overwritten at the
    // next start.
    if (!settings || !settings->isEmpty())
        return true;
    Parameters defaults;
    defaults.mode = 1;
    for (const IntEntry& entry : kIntEntries)
        settings->setInt(entry.name, defaults.*entry.field);
    settings->setInt("Add Event", 1);
    settings->setInt("Add Region", 0);
    settings->setString("Region Name", tr("Region"));
    settings->setInt("Auto Number Start", 1);
    return true;
}

PAudioSetup* PEvtdetection::createSetup() { return new PEvtDetectionSetup(this); }

PAudioWorker* PEvtdetection::createWorker() { return getSource() ? new PEvtDetectionWorker(this) : nullptr; }

std::string PEvtdetection::regionName(const std::string& name, int32_t number)
{
    return name + " " + std::to_string(number);
}

// Both flags on and both flags off give the combined name.
const char* PEvtdetection::actionName(bool addEvent, bool addRegion)
{
    if (addEvent && !addRegion)
        return "Strip Silence";
    if (addRegion && !addEvent)
        return "Regions from Detect Silence";
    return "Events+Regions from Detect Silence";
}

void PEvtdetection::finishRegions(const std::vector<std::pair<int32_t, int32_t>>& found, double rate)
{
    std::vector<std::pair<int32_t, int32_t>> kept;
    if (parameters_.preRoll != 0 || parameters_.postRoll != 0) {
        // 10 ms at 44100 Hz give 441 frames. A negative stored time becomes 0, so a roll can only
        // widen a region.
        const int32_t pre = clampedFrames(double((float(parameters_.preRoll) * float(rate)) / 1000.0f));
        const int32_t post = clampedFrames(double((float(parameters_.postRoll) * float(rate)) / 1000.0f));
        for (const auto& [start, end] : found) {
            const int32_t s = std::max(0, start - pre);
            // Added in 64 bits, since end plus post-roll can pass the int32 range.
            const auto e = int32_t(std::min<int64_t>(int64_t(end) + post, INT32_MAX));
            // The regions come in rising order, so comparing with the last kept one is enough.
            // With 441 frames on both sides, (1000, 5000) becomes (559, 5441); (5600, 9000) would
            // start at 5159, inside it, and the two merge to (559, 9441).
            if (!kept.empty() && s <= kept.back().second)
                kept.back().second = std::max(kept.back().second, e);
            else
                kept.emplace_back(s, e);
        }
    } else {
        kept = found;
    }
    clearRegions();
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::string name = regionName(parameters_.regionName, int32_t(k) + parameters_.autoNumberStart);
        // Markers hold start and length in frames from the start of the range; apply adds the
        // range's own start.
        regions_.add(new MRegionMarker(double(kept[k].first), double(kept[k].second - kept[k].first), name.c_str()));
    }
    spans_ = kept;
    char text[64];
    // The translated text is the format, so each translation must keep exactly one %d. A text over
    // 63 bytes is cut.
    std::snprintf(text, sizeof text, tr("%d Regions Detected"), int(regions_.getCount()));
    countText_ = text;
    // Sent last, when markers, spans and text agree, so that a listener reading them gets the new
    // state.
    changed(kRegionsChanged);
}

bool PEvtdetection::isInRegion(int32_t p, Cursor& cursor) const
{
    // Frames before the end of the last match are answered without a search. This holds for
    // positions that rise from call to call; a jump back needs a fresh cursor.
    if (p < cursor.matchedEnd)
        return true;
    // Starts at the last match, since earlier regions lie behind a rising position. The end counts
    // as inside: for (100, 200) frame 200 still plays and 201 is muted.
    for (size_t k = size_t(std::max(0, cursor.index)); k < spans_.size(); ++k)
        if (spans_[k].first <= p && p <= spans_[k].second) {
            cursor.index = int32_t(k);
            cursor.matchedEnd = spans_[k].second;
            return true;
        }
    return false;
}

bool PEvtdetection::handle(int32_t code)
{
    // The preview has to stop first, since its worker reads the spans that a detection clears and
    // rebuilds. If it does not stop, nothing is changed.
    if (!stopPreview(kPreviewWait))
        return false;
    // Brings the controls' values into the parameters before these are stored and used. Without a
    // dialog the parameters count as they are.
    if (PAudioProcessDialogModel* dialog = getDialog(); dialog && dialog->getSetup())
        dialog->getSetup()->valueTest();
    rememberSettings();
    if (code == kDetect)
        return runDetection();
    if (code == kApply)
        return apply();
    return true;
}

bool PEvtdetection::runDetection()
{
    PAudioClip* clip = getSource();
    if (!clip || !clip->getAudio())
        return false;
    AudioAccessor* accessor = new AudioAccessor(clip->getAudio(), 0, 0);
    bool ok = false;
    if (accessor->isOpen()) {
        accessor->takeStreamFormat();
        setFloatFormat(*accessor);
        // Earlier results go only once the audio is open; if opening fails, the last regions stay.
        clearRegions();
        countText_ = tr("0  Regions Detected");
        changed(kRegionsChanged);
        // Has to be set before render, so that the worker analyses the blocks instead of muting
        // them as a preview. Storing 1 afterwards brings the preview back.
        computing_.store(0, std::memory_order_release);
        ok = render(*accessor, nullptr);
        computing_.store(1, std::memory_order_release);
    }
    accessor->release();
    return ok;
}

bool PEvtdetection::apply()
{
    if (!regions_.getCount() || !receiver_) {
        shaping::noteAlert("No region detected!");
        return false;
    }
    auto* list = new CmLinkedList;
    list->setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t k = 0; k < regions_.getCount(); ++k) {
        auto* found = static_cast<MRegionMarker*>(regions_.at(k));
        // Built anew from the current parameters, so a name or number start changed since the
        // detection still counts.
        const std::string name = regionName(parameters_.regionName, k + parameters_.autoNumberStart);
        // A region at 1000 in a range starting at 48000 goes out at 49000. These are new markers,
        // so the list and regions_ each own theirs.
        list->add(new MRegionMarker(double(getStart()) + found->getStart(), found->getLength(), name.c_str()));
    }
    auto* action = new GAction("Audio", actionName(parameters_.addEvent, parameters_.addRegion));
    action->setAttribute("AudioEvent", event_, false);
    action->setAttribute("ListRegions", list, true);
    action->addIntAttribute("AddAsRegions", parameters_.addRegion ? 1 : 0);
    action->addIntAttribute("AddAsEvents", parameters_.addEvent ? 1 : 0);
    // The receiver itself gets the action, as message 2000 with the action under "Action".
    auto* message = new FMessage(uint32_t(kActionPerform));
    message->setObject("Action", action, 0);
    receiver_->handleMessage(message);
    // The local references are dropped only after the receiver has handled the message.
    message->release();
    action->release();
    list->release();
    return true;
}

bool PEvtdetection::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PAudioProcess::read(archive) || !stream)
        return false;
    // Filled as a copy and taken over only when everything has been read, so a short stream leaves
    // the parameters unchanged.
    Parameters read = parameters_;
    for (const IntEntry& entry : kIntEntries)
        if (!stream->readInt32(read.*entry.field))
            return false;
    int16_t addEvent = 0, addRegion = 0;
    int32_t length = 0;
    // The length is checked before the string is made, so a damaged value cannot ask for a huge
    // buffer.
    if (!stream->readInt16(addEvent) || !stream->readInt16(addRegion) || !stream->readInt32(length) || length < 0
        || length > kMaxNameBytes)
        return false;
    std::string name(size_t(length), '\0');
    if (length > 0 && !stream->readBytes(name.data(), length))
        return false;
    if (!stream->readInt32(read.autoNumberStart))
        return false;
    read.addEvent = addEvent != 0;
    read.addRegion = addRegion != 0;
    read.regionName = std::move(name);
    parameters_ = std::move(read);
    return true;
}

bool PEvtdetection::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!PAudioProcess::write(archive) || !stream)
        return false;
    for (const IntEntry& entry : kIntEntries)
        if (!stream->writeInt32(parameters_.*entry.field))
            return false;
    // Cut to what read accepts; with a greater length, read would refuse the archive.
    const auto length = int32_t(std::min<size_t>(parameters_.regionName.size(), kMaxNameBytes));
    return stream->writeInt16(parameters_.addEvent ? 1 : 0) && stream->writeInt16(parameters_.addRegion ? 1 : 0)
        && stream->writeInt32(length) && (length == 0 || stream->writeBytes(parameters_.regionName.data(), length))
        && stream->writeInt32(parameters_.autoNumberStart);
}

// --- The setup ----------------------------------------------------------------------------

PEvtDetectionSetup::PEvtDetectionSetup(PEvtdetection* process) : process_(process)
{
    const PEvtdetection::Parameters& p = process->parameters();
    // 1000 thousandths give 0 dB; results outside the controls' range are moved to its nearer end.
    auto dB = [](int32_t thousandths) {
        return std::clamp(processes::dbOfGain(double(thousandths) / 1000.0), kMinimumDb, 0.0);
    };
    openDb_ = dB(p.openThreshold);
    linked_ = p.linked != 0;
    // When linked, the open threshold wins over a differing stored close threshold.
    closeDb_ = linked_ ? openDb_ : dB(p.closeThreshold);
    minOpen_ = std::clamp(p.minOpen, 1, 60000);
    minClose_ = std::clamp(p.minClose, 0, 60000);
    preRoll_ = std::clamp(p.preRoll, 0, 1000);
    postRoll_ = std::clamp(p.postRoll, 0, 1000);
    addRegion_ = p.addRegion;
    // With both flags off, events are chosen, so the dialog starts with at least one output on.
    addEvent_ = p.addEvent || !p.addRegion;
    numberStart_ = std::clamp(p.autoNumberStart, 0, 10000);
    name_ = p.regionName;
}

std::vector<std::string> PEvtDetectionSetup::getControlNames() const
{
    return {"Open Threshold", "Close Threshold", "Linked", "Min. Opening Time", "Min. Closing Time", "Pre-Roll",
        "Post-Roll", "Add as Regions", "Strip Silence", "Auto Number Start", "Detect"};
}

bool PEvtDetectionSetup::hasControl(std::string_view name) const
{
    for (const std::string& control : getControlNames())
        if (control == name)
            return true;
    return false;
}

bool PEvtDetectionSetup::isEnabled(std::string_view name) const
{
    return hasControl(name) && (name != "Auto Number Start" || addRegion_);
}

double PEvtDetectionSetup::getValue(std::string_view name) const
{
    if (name == "Open Threshold")
        return openDb_;
    if (name == "Close Threshold")
        return closeDb_;
    if (name == "Linked")
        return linked_;
    if (name == "Min. Opening Time")
        return minOpen_;
    if (name == "Min. Closing Time")
        return minClose_;
    if (name == "Pre-Roll")
        return preRoll_;
    if (name == "Post-Roll")
        return postRoll_;
    if (name == "Add as Regions")
        return addRegion_;
    if (name == "Strip Silence")
        return addEvent_;
    if (name == "Detect")
        return 0.0;
    // Reached by "Auto Number Start", and by any name that is not a control.
    return numberStart_;
}

void PEvtDetectionSetup::setValue(std::string_view name, double value)
{
    // clamp passes NaN through, and converting NaN to an integer is undefined, so it is refused
    // here.
    if (!hasControl(name) || std::isnan(value))
        return;
    // Limited as a double first, then truncated: 12.9 gives 12.
    auto ms = [value](int32_t low, int32_t high) { return int32_t(std::clamp(value, double(low), double(high))); };
    if (name == "Close Threshold") {
        // Setting a threshold keeps close at or below open by taking the other along. With open at
        // -30 and close at -40, moving close to -20 lifts open to -20.
        closeDb_ = std::clamp(value, kMinimumDb, 0.0);
        if (linked_ || openDb_ < closeDb_)
            openDb_ = closeDb_;
    } else if (name == "Open Threshold") {
        openDb_ = std::clamp(value, kMinimumDb, 0.0);
        // The same rule from the other side: open moved to -50 with close at -40 pulls close down
        // to -50.
        if (linked_ || openDb_ < closeDb_)
            closeDb_ = openDb_;
    } else if (name == "Linked") {
        linked_ = value != 0.0;
        if (linked_)
            closeDb_ = openDb_;
    } else if (name == "Min. Opening Time") {
        minOpen_ = ms(1, 60000);
    } else if (name == "Min. Closing Time") {
        minClose_ = ms(0, 60000);
    } else if (name == "Pre-Roll") {
        preRoll_ = ms(0, 1000);
    } else if (name == "Post-Roll") {
        postRoll_ = ms(0, 1000);
    } else if (name == "Add as Regions") {
        addRegion_ = value != 0.0;
        if (!addRegion_ && !addEvent_)
            addEvent_ = true; // one of the two is always on
    } else if (name == "Strip Silence") {
        addEvent_ = value != 0.0;
        if (!addEvent_ && !addRegion_)
            addRegion_ = true;
    } else if (name == "Detect") {
        process_->detect(); // a push button: any value presses it
    } else {
        // Only "Auto Number Start" is left here, as hasControl has refused unknown names.
        numberStart_ = ms(0, 10000);
    }
}

bool PEvtDetectionSetup::getRange(std::string_view name, double& minimum, double& maximum) const
{
    // A name without a range, such as a switch or "Detect", returns false with both ends at 0.
    minimum = maximum = 0.0;
    if (name == "Open Threshold" || name == "Close Threshold")
        minimum = kMinimumDb;
    else if (name == "Min. Opening Time")
        minimum = 1.0, maximum = 60000.0;
    else if (name == "Min. Closing Time")
        maximum = 60000.0;
    else if (name == "Pre-Roll" || name == "Post-Roll")
        maximum = 1000.0;
    else if (name == "Auto Number Start")
        maximum = 10000.0;
    else
        return false;
    return true;
}

int32_t PEvtDetectionSetup::valueTest()
{
    PEvtdetection::Parameters& p = process_->parameters();
    // Turns dB back into thousandths of gain, truncated: -6 dB is a gain of about 0.5012 and is
    // stored as 501, which a new setup shows as about -6.003 dB.
    auto thousandths = [](double dB) { return int32_t(std::trunc(1000.0f * float(processes::gainOfDb(dB)))); };
    p.mode = 0;
    p.linked = linked_ ? 1 : 0;
    p.openThreshold = thousandths(openDb_);
    p.closeThreshold = thousandths(closeDb_);
    p.minOpen = minOpen_;
    p.minClose = minClose_;
    p.preRoll = preRoll_;
    p.postRoll = postRoll_;
    p.addRegion = addRegion_;
    p.addEvent = addEvent_;
    p.regionName = name_;
    p.autoNumberStart = numberStart_;
    return 0;
}

void registerEvtDetectionClasses()
{
    registerClass<PEvtdetection>(PAudioProcess::classRecord(), &createDefaultInstance<PEvtdetection>);
    // A local static is built once, so startUp is hooked once however often this function runs.
    static FInitializer hook(&PEvtdetection::startUp, "PEvtdetection");
}

} // namespace lumetra
