#pragma once
// The key editor's note scale: a vertical keyboard beside the notes that scrolls with them.
// It lights the key under the mouse (through the editor's mouse note) and the keys of
// notes arriving at the track's MIDI input (posted from the input thread, pressed on the
// main thread), plays a clicked key on the track's output, and with Command selects every
// note of the clicked pitch.

#include <cstdint>
#include <mutex>

#include "devices/core/PMidiPort.h"
#include "devices/core/PortReference.h"
#include "ui/controls/UScrollView.h"

namespace lumetra {

class PKeyboardView;
class PKeyEditViewer;
class PMidiNoteValue;
class UValue;

class PMidiScaleView : public UScrollView, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiScaleView, UScrollView)
public:
    static constexpr const char* kPortName = "MidiStepInputPort";
    static constexpr const char* kInputMessage = "Midi Input";
    static constexpr int16_t kKeyboardStyle = 10;
    static constexpr int32_t kWhiteKeyColor = 4; // "Gray 20"
    static constexpr int32_t kPressedColor = 9;  // "Gray 70"
    static constexpr int32_t kClickedKey = 60;

    PMidiScaleView();
    // Connects the input port to the input of the viewer's current track.
    PMidiScaleView(const URect& rect, double zoom, PKeyEditViewer* viewer);
    PMidiScaleView(const PMidiScaleView&) = delete;
    // Disconnects the port before it drops what is still posted to it.
    ~PMidiScaleView() override;

    PKeyboardView* getKeyboard() const;
    PKeyEditViewer* getViewer() const { return viewer_; }
    PMidiNoteValue* getClickedKeyValue() const { return clickedKey_; }
    PMidiInput* getInputPort() const { return port_; }
    int32_t getCurrentKey() const { return currentKey_; }
    // Retained and depended on; none stops following.
    void setNoteSource(UValue* source);
    UValue* getNoteSource() const { return source_; }

    using UScrollView::update;
    void update(CmObject* sender, int32_t hint) override;
    // Draws the area at once as one picture (through an offscreen of it), so that keys
    // lighting up while playing do not flicker; while updates wait it only marks the area.
    bool update(const URect& area) override;
    // "Midi Input" ("Pitch", "Note On") presses or releases a key.
    bool handleMessage(FMessage* message) override;
    // On the MIDI input thread: note-ons and note-offs are posted to the main thread.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;

private:
    void keyboardChanged();
    void selectPitch(int32_t key);
    void sound(int32_t key);

    UValue* source_ = nullptr;            // retained
    PKeyEditViewer* viewer_ = nullptr;    // not owned
    PMidiNoteValue* clickedKey_ = nullptr; // owned
    int32_t currentKey_ = -1;
    int32_t soundingKey_ = -1;
    PMidiInput* port_ = nullptr; // owned
    PortReference connection_;
    bool connected_ = false;
    std::mutex postLock_; // a post from the input thread against the close
    bool closed_ = false;
};

void registerMidiScaleViewClasses();

} // namespace lumetra
