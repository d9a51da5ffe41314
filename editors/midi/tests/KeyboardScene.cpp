#include "editors/midi/tests/KeyboardScene.h"

#include "editors/midi/PKeyboardView.h"

namespace lumetra::testing {

void KeyboardScene::show(UView* window)
{
    vertical = new PKeyboardView(kVerticalKeyboardFrame, PKeyboardView::kOctaveLabels | PKeyboardView::kOwnerFlag);
    vertical->baseNote = 36;
    vertical->setKeyState(40, true); // E1, white
    vertical->setKeyState(42, true); // F#1, black towards the lower neighbour
    vertical->setKeyState(56, true); // G#2, centred black
    window->addChild(vertical);

    horizontal = new PKeyboardView(kHorizontalKeyboardFrame, PKeyboardView::kHorizontal | PKeyboardView::kFramed);
    horizontal->baseNote = 60;
    horizontal->keySize = 12.0;
    horizontal->setKeyState(62, true); // D, white
    horizontal->setKeyState(63, true); // D#, black towards the upper neighbour
    horizontal->setKeyColor(65, 13);   // F painted light red
    horizontal->setKeyColor(66, 18);   // F# painted blue
    window->addChild(horizontal);

    // White keys not in colour 1 get a white line under each separator.
    grey = new PKeyboardView(kGreyKeyboardFrame, PKeyboardView::kOctaveLabels);
    grey->keySize = 12.0;
    grey->setWhiteKeyColor(8);
    grey->setKeyState(0, true);
    grey->setKeyState(13, true);
    window->addChild(grey);
}

} // namespace lumetra::testing
