/*
 * Carries keys between an on-screen keyboard, a note source and the track's MIDI ports. A click
 * comes back from the keyboard through update, is sounded on the track's output and written to the
 * note source, and a change of the source enters by that same method and moves the lit key. MIDI
 * input arrives on its own thread, crosses over as a posted message and presses keys directly.
 * Clicks and source share currentKey_, so a key already taken over is not pressed twice, while
 * input notes leave it alone. Of the fields, the input thread uses only postLock_ and closed_.
 */
#include "editors/midi/PMidiScaleView.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/PKeyboardView.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/GSelection.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kFullVelocity = 127;

} // namespace

// Viewer, port and clicked value stay null here, so the other methods test them before use.
PMidiScaleView::PMidiScaleView() = default;

PMidiScaleView::PMidiScaleView(const URect& rect, double zoom, PKeyEditViewer* viewer)
    : UScrollView(rect, 0,
                  new PKeyboardView(URect(0, 0, rect.getWidth(), PKeyEditViewer::contentHeight(zoom)), kKeyboardStyle),
                  16),
      viewer_(viewer), clickedKey_(new PMidiNoteValue(kClickedKey)), port_(new PMidiInput(nullptr, kPortName, this))
{
    if (PKeyboardView* keyboard = getKeyboard()) {
        // The key size must follow the same zoom as the content height passed to the base class,
        // or the keys and the height of the view would no longer agree.
        keyboard->keySize = PKeyEditViewer::kWhiteKeyHeight * zoom;
        keyboard->setWhiteKeyColor(kWhiteKeyColor);
        keyboard->setPressedColor(kPressedColor);
        keyboard->setListener(this);
    }
    // Without a viewer, track, studio or chosen input the port exists but stays unconnected.
    // connection_ is kept as a copy because the destructor has to remove exactly the connection
    // made here, even when the track has been given another input since.
    MMidiTrack* track = viewer ? viewer->getCurrentTrack() : nullptr;
    PStudio* studio = PStudio::getStudio();
    if (track && studio && track->getInputConnection().kind != PortReference::kNone) {
        connection_ = track->getInputConnection();
        connected_ = studio->addConnection(port_, connection_);
    }
}

PMidiScaleView::~PMidiScaleView()
{
    if (port_) {
        // Nothing may post once the queued messages are dropped: the port leaves the input
        // first and a handler still running finishes its post before the flag is set.
        if (connected_)
            if (PStudio* studio = PStudio::getStudio())
                studio->removeConnection(port_, connection_);
        port_->disconnectAll();
        {
            // Taking the lock waits for a handler that has passed its test of closed_ but not yet
            // posted. A handler that gets the lock afterwards sees the flag and posts nothing, so
            // cancelPosted below has the last word.
            std::lock_guard<std::mutex> lock(postLock_);
            closed_ = true;
        }
        port_->setHandler(nullptr);
        port_->release();
        port_ = nullptr;
    }
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (PKeyboardView* keyboard = getKeyboard())
        keyboard->setListener(nullptr);
    setNoteSource(nullptr);
    if (clickedKey_)
        clickedKey_->release();
}

PKeyboardView* PMidiScaleView::getKeyboard() const { return dynamic_cast<PKeyboardView*>(getContentView()); }

// The old source loses its dependent before its reference is released, and the new one is retained
// before it is followed. Setting the same source again returns early, so it is neither registered
// nor retained twice.
void PMidiScaleView::setNoteSource(UValue* source)
{
    if (source == source_)
        return;
    if (source_) {
        FDependencies::getTable().removeDependent(source_, this);
        source_->release();
    }
    source_ = source;
    if (source_) {
        source_->retain();
        FDependencies::getTable().addDependent(source_, this);
    }
}

void PMidiScaleView::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (!event)
        return;
    const uint8_t status = event->getStatus();
    if (status != kNoteOn && status != kNoteOff)
        return;
    std::lock_guard<std::mutex> lock(postLock_);
    FMessenger* messenger = FMessenger::getMessenger();
    if (closed_ || !messenger)
        return;
    auto* message = new FMessage(kInputMessage);
    message->setInt("Pitch", event->getData1());
    // A note-on with velocity 0 counts as a release, as is usual in MIDI: 0x90, 60, 0 posts
    // "Pitch" 60 with "Note On" 0, while 0x90, 60, 1 posts "Note On" 1.
    message->setInt("Note On", status == kNoteOn && event->getData2() > 0 ? 1 : 0);
    messenger->post(this, message);
}

bool PMidiScaleView::handleMessage(FMessage* message)
{
    if (message && message->is(kInputMessage)) {
        if (PKeyboardView* keyboard = getKeyboard())
            keyboard->setKeyPressed(int32_t(message->getInt("Pitch")), message->getInt("Note On") != 0, false);
        return true;
    }
    return UScrollView::handleMessage(message);
}

// Serves two senders: the keyboard reports a click or its end, and the source reports the note to
// light. What comes from neither goes on to the scroll view.
void PMidiScaleView::update(CmObject* sender, int32_t hint)
{
    PKeyboardView* keyboard = getKeyboard();
    if (keyboard && sender == keyboard && hint == PKeyboardView::kHintKeys) {
        keyboardChanged();
        return;
    }
    if (source_ && sender == source_) {
        // A disabled source means no key, written as -1. Going from 60 to 64 releases 60 and then
        // presses 64; going from 60 to disabled only releases 60.
        const int32_t key = source_->isEnabled() ? source_->getValue() : -1;
        if (keyboard && key != currentKey_) {
            if (currentKey_ >= 0)
                keyboard->setKeyPressed(currentKey_, false, false);
            if (key >= 0)
                keyboard->setKeyPressed(key, true, false);
            currentKey_ = key;
        }
        return;
    }
    UScrollView::update(sender, hint);
}

// The port has to be a named local: it lives until the scroll view has finished drawing and copies
// the picture out when it leaves scope.
bool PMidiScaleView::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    // What the scroll view draws goes to the offscreen; the port copies it out on closing.
    UDrawPort port(this, new UOffscreen(this, area), &area, 0);
    return UScrollView::update(area);
}

// Takes over the key the keyboard now holds, or -1 for none or one outside 0 to kNoteCount - 1.
// Selecting by pitch works without a note source, but sounding the key needs one.
void PMidiScaleView::keyboardChanged()
{
    PKeyboardView* keyboard = getKeyboard();
    const int32_t key = keyboard ? keyboard->getCurrentKey() : -1;
    currentKey_ = key >= 0 && key < PKeyboardView::kNoteCount ? key : -1;
    UController* controller = UController::getController();
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    if ((modifiers & UKeyCode::kCommand) && currentKey_ >= 0)
        selectPitch(currentKey_);
    if (!source_)
        return;
    // Called for -1 as well, since that is what ends the note still sounding when the mouse lets
    // go.
    sound(currentKey_);
    if (currentKey_ < 0) {
        source_->setEnabled(false);
        return;
    }
    source_->setValue(currentKey_);
    source_->setEnabled(true);
    if (clickedKey_ && clickedKey_->getValue() != currentKey_)
        clickedKey_->setValue(currentKey_);
}

// Replaces the selection with the notes of this pitch from all contexts of the viewer. It works on
// list selections only and leaves other kinds as they are.
void PMidiScaleView::selectPitch(int32_t key)
{
    GSelection* selection = viewer_ ? viewer_->getSelection() : nullptr;
    if (!selection || selection->getKind() != GSelection::kKindList)
        return;
    // The old selection is hidden while it still holds its notes, and notification is off during
    // the rebuild so that dependents do not follow it note by note. Both are undone in reverse
    // order at the end.
    viewer_->hideSelection(selection);
    selection->setNotifying(false);
    selection->removeAll();
    for (int32_t c = 0; c < viewer_->countContexts(); ++c) {
        MAccessor* accessor = viewer_->newEventAccessor(MAccessor::kRead, viewer_->contextAt(c));
        if (!accessor)
            continue;
        while (MEvent* event = accessor->next())
            if (auto* note = dynamic_cast<MMidiNote*>(event); note && note->getKey() == key)
                selection->add(note);
        accessor->release();
    }
    selection->setNotifying(true);
    viewer_->showSelection(selection);
}

// Keeps at most one note sounding: the previous key gets its note-off before the new one starts,
// and -1 just stops. Dragging from 60 to 62 sends off 60, on 62. With no output port nothing is
// sent and soundingKey_ stays unchanged.
void PMidiScaleView::sound(int32_t key)
{
    MMidiTrack* track = viewer_ ? viewer_->getCurrentTrack() : nullptr;
    PPort* output = track ? track->getOutputPort() : nullptr;
    if (!output)
        return;
    const int32_t channel = track->getMidiChannel();
    auto send = [&](uint8_t status, int32_t note) {
        auto* event = new PMidiEvent(status, uint8_t(note), kFullVelocity);
        // A track channel outside 0 to 15 falls back to channel 0, so 16 or -1 both play on 0.
        event->setChannel(uint8_t(channel >= 0 && channel <= 15 ? channel : 0));
        event->setTime(-1.0);
        output->sendEvent(event);
        event->release();
    };
    if (soundingKey_ >= 0)
        send(kNoteOff, soundingKey_);
    soundingKey_ = -1;
    if (key >= 0) {
        send(kNoteOn, key);
        soundingKey_ = key;
    }
}

void registerMidiScaleViewClasses()
{
    registerClass<PMidiScaleView>(UScrollView::classRecord(), &createDefaultInstance<PMidiScaleView>);
}

} // namespace lumetra
