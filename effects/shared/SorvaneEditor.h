#pragma once
// What the phaser's and the twin-tap delay's editors share, built from one pattern: their own
// control factories (each makes the control with the editor as listener and adds it to the
// frame), the note-value menu, and the swap between a free time field and the note-value menu
// when a sync switch changes. Each bundle compiles it with its own build of the framework.

#include <atomic>
#include <thread>
#include <vector>

#include "effects/framework/editor/CEditorBasis.h"
#include "effects/framework/gui/COptionMenu.h"

namespace sorvane {

class SorvaneEditorBasis : public CEditorBasis {
public:
    // Loads the bitmaps 1000 to 1010 (background 1001); the editor is the background's size.
    SorvaneEditorBasis(ZovEffect* effect, COpcodesBasis* parameters);
    ~SorvaneEditorBasis() override;

    // Programs reach these editors through setParameter only.
    void setParamArray(int32_t, void*, int32_t, unsigned long) override {}
    // Forgets the controls kept outside the frame, then closes.
    void close() override;
    // Applies the values that reached the editor from other threads, then idles.
    void idle() override;

protected:
    // The effect tells the editor of a value from whichever thread set it; automation comes
    // from the audio thread, where the controls and the frame must not be touched. There the
    // value is only marked (no lock, no allocation) and the next idle shows it. Answers true
    // when the caller must leave the value for then.
    bool deferred(int32_t index);

    enum : int { kAboutBitmap = 1000, kBackgroundBitmap = 1001, kBitmapCount = 11 };

    // What both editors' open does first: nothing without a window, else (noting the thread,
    // which is the host's user-interface thread) a frame of the
    // background's size on it, and the about box (picture 1000, the version line in
    // versionRect, white, left-aligned). False when the frame cannot be made.
    bool openFrame(void* window, CRect aboutArea, CRect versionRect);
    // Adds a control the editor made itself; one the frame does not take is destroyed and
    // the slot emptied.
    template <typename T>
    void addMade(T*& slot) {
        if (slot && !attach(slot, slot->getTag(), 0, nullptr)) slot = nullptr;
    }
    // A note-value menu's choice, counted without separators, becomes the SyncBeat value
    // `beatIndex` and goes to the host.
    void chooseBeat(COptionMenu* menu, int beatIndex);
    // A film-strip knob: frames = bitmap height / rectangle height; transparent.
    void addAnimKnob(CAnimKnob** slot, CRect size, int tag, int bitmapId, CPoint offset = CPoint());
    // A slider whose handle runs from the rectangle's top to its bottom minus the handle's height,
    // over the part of the background under it; transparent handle and free click.
    void addVerticalSlider(CVerticalSlider** slot, CRect size, int tag, int handleId, int backgroundId);
    // A number field over the parameter's real range, converted by the editor's stringConvert.
    void addEditDisplay(CNumberEdit** slot, CRect size, int tag, int parameter, int bitmapId);
    void addOnOffButton(COnOffButton** slot, CRect size, int tag, int bitmapId);
    // The 20-entry note-value menu (style 1536, font 6), indexed without its separators.
    void addNoteMenu(COptionMenu** slot, CRect size, int tag, int bitmapId);

    // Out of the frame without being destroyed; back in, marked dirty. Either may be kept
    // outside the frame until close.
    void hideControl(CView* control);
    void showControl(CView* control);
    // The free layout shows the time field, the synced one the note-value menu in its place;
    // the multiplier knob and field take the mouse only while synced, the field white then and
    // grey otherwise.
    void setSyncLayout(bool synced, CView* timeField, CView* menu, CControl* multiKnob, CNumberEdit* multiField);

    // The effect's setParameterAutomated: the host hears of the user's change.
    void automate(int index, float value);
    float hostValue(int index) const;
    float hostDefault(int index) const;
    float plainValue(int index) const;
    // A knob or slider and its field show a host value.
    static void showValue(CControl* control, CNumberEdit* field, float value);
    // A knob or slider gets the parameter's default and value, its field the value.
    void showParameter(CControl* control, CNumberEdit* field, int index);
    // A menu's current note value from the table (plain, held inside the tables).
    void showBeat(COptionMenu* menu, int beatIndex);
    // The sync length `lengthIndex` = TmpSync x the note value's quarters (plain values).
    void updateSyncLength(int lengthIndex, int tmpSyncIndex, int beatIndex, bool wholeMultiplier);
    // The frame's frame, or none while closed.
    CFrame* cframe() const { return editorOpen ? getCFrame() : nullptr; }

private:
    void forgetHidden();

    std::vector<CView*> swappable_;   // controls that may be out of the frame
    std::atomic<uint32_t> pending_{0};               // bit n: parameter n waits for idle
    std::atomic<std::thread::id> uiThread_{std::this_thread::get_id()};
};

}  // namespace sorvane
