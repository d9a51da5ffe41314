#include "midi/tracks/MidiMergeCollector.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PDrumMapDevice.h"
#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MDataNode.h"
#include "model/automation/MAutomationPlayer.h"
#include "platform/dialogs/Progress.h"
#include "transport/TGTransport.h"

#include <algorithm>

namespace lumetra {

namespace {

MidiMergeCollector* running = nullptr;

// A drum map's output goes to the run's collector too.
bool captureDrumMapOutput(PMidiEvent* event)
{
    if (!running || !running->isMerging() || !event || event->hasFlag(PMidiEvent::kLiveInputFlag))
        return false;
    running->collect(event);
    return true;
}

} // namespace

MidiMergeCollector::MidiMergeCollector() = default;

MidiMergeCollector::MidiMergeCollector(bool includeInserts, bool includeSends)
    : includeSends_(includeSends), includeInserts_(includeInserts)
{
}

MidiMergeCollector::~MidiMergeCollector()
{
    if (running == this) {
        PMidiMergeTarget::install(nullptr);
        setMidiMergeCapture(nullptr);
        running = nullptr;
    }
    while (CmIDLink* link = removeFirst())
        link->release();
}

void MidiMergeCollector::collect(PEvent* event)
{
    // The range ends before the right locator: the player's last step plays up to it
    // inclusive, and a note starting there belongs after the merged part.
    if (!event || event->getTime() >= right_)
        return;
    // A copy of its own: the played events come from the event pool's fixed reserve, which
    // a merge holding them would drain, losing every event after the reserve's size.
    auto* copy = static_cast<PEvent*>(event->clone());
    if (!copy)
        return;
    if (event->getTime() < 0.0) {
        // The present moment of the run is its start.
        const double length = std::max(event->getLength(), 0.0);
        copy->setTime(left_);
        copy->setLength(length);
    }
    insertSorted(copy);
    copy->release();
}

bool MidiMergeCollector::excludes(const PMidiEffectHost* host) const
{
    return host && excludedTrack_ && excludedTrack_->getChannel() == host;
}

bool MidiMergeCollector::run(MDataNode* destination, const TTimeDomain& domain, MMidiTrack* excludedTrack)
{
    TGTransport& transport = gTransport();
    return run(destination, domain, transport.getLeftLocator().getValue(), transport.getRightLocator().getValue(),
               excludedTrack);
}

bool MidiMergeCollector::run(MDataNode* destination, const TTimeDomain& domain, double left, double right,
                             MMidiTrack* excludedTrack)
{
    MMidiPlayer* player = MMidiPlayer::get();
    TGTransport& transport = gTransport();
    if (!player || !destination || left > right)
        return false;
    excludedTrack_ = excludedTrack;
    domain_ = domain;
    const TTime position = transport.getPosition();
    const bool wasRunning = transport.getPlayState() == TGTransport::kRunning;
    stepPosition_ = left;
    merging_ = true;
    running = this;
    PMidiMergeTarget::install(this);
    setMidiMergeCapture(&captureDrumMapOutput);

    const MPlayWindow midiWindow = player->getWindow();
    MAutomationPlayer* automation = MAutomationPlayer::existing();
    const MPlayWindow automationWindow = automation ? automation->getWindow() : MPlayWindow{};
    const int32_t state = transport.getState();
    transport.setState(TGTransport::kLocated);

    left_ = left;
    right_ = right;
    destination_ = destination;
    transport.stop();
    transport.processCommands();
    transport.setState(TGTransport::kLocated);
    transport.relocate(TTime(gSecondsDomain, left));
    player->runStart(left);
    lengthCorrection_ = player->getLengthCorrection();

    dialogs::ProgressBackend* progress = nullptr;
    if (right - left > kProgressThreshold) {
        progress = &dialogs::progressBackend();
        dialogs::ProgressRequest request;
        request.title = tr("Merging Midi");
        progress->begin(request);
        progress->setText(tr("Collecting Events"));
    }
    if (automation)
        automation->collectUpTo(right);
    const double range = std::max(right - left, 1e-9);
    for (double t = left; t < right;) {
        t = std::min(t + kStep, right);
        player->playUpTo(t);
        stepPosition_ = t;
        player->updatePosition(stepPosition_);
        steps_.push_back(t);
        if (progress)
            progress->setFraction((t - left) / range);
    }
    player->runEnd();
    convertCollected();
    if (progress)
        progress->end();

    merging_ = false;
    excludedTrack_ = nullptr;
    PMidiMergeTarget::install(nullptr);
    setMidiMergeCapture(nullptr);
    running = nullptr;
    transport.setState(state);
    player->getWindow() = midiWindow;
    if (automation)
        automation->getWindow() = automationWindow;
    transport.locate(position);
    if (wasRunning)
        transport.start();
    return true;
}

void MidiMergeCollector::convertCollected()
{
    const double origin = TTime(gSecondsDomain, left_).convertInto(domain_);
    while (auto* event = static_cast<PEvent*>(removeFirst())) {
        auto* message = dynamic_cast<PMidiEvent*>(event);
        MMidiEvent* made = message ? createMidiEventForMessage(*message) : nullptr;
        const double start = event->getTime();
        // The player shortens (or lengthens) every note it plays by the setup's correction:
        // merged, the note keeps its own length, so that merging again changes nothing.
        const bool note = message && message->getStatus() == 0x90 && message->getData2() > 0;
        const double end = event->getEnd() - (note ? lengthCorrection_ : 0.0);
        event->release();
        if (!made || !destination_) {
            if (made)
                made->release();
            continue;
        }
        // Through the domain at both ends, so that a tempo change inside the range counts.
        const double localStart = TTime(gSecondsDomain, start).convertInto(domain_) - origin;
        const double localEnd = TTime(gSecondsDomain, end).convertInto(domain_) - origin;
        made->setStart(localStart);
        destination_->addEvent(made); // the node takes the reference
        made->setLength(std::max(localEnd - localStart, 0.0));
    }
}

void registerMidiMergeCollectorClasses()
{
    registerClass<MidiMergeCollector>(PEventQueue::classRecord(), &createDefaultInstance<MidiMergeCollector>);
}

} // namespace lumetra
