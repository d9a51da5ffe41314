/*
 * Builds a row of icon switches and turns their value changes into "Nudge" commands. The kButtons
 * table ties everything together: its order gives a button's place and picture index, its tag
 * links the button's value to update(), and its command name is what gets executed.
 * startNudgePalette() must run before a palette is built, because the constructor takes the
 * pictures from the shared gPictures array and would get null otherwise.
 */
#include "editors/tracklist/tools/PNudgePalette.h"

#include <iterator>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

// The tags must stay distinct, since update() runs the first entry that matches. The command names
// must agree with those in kKeyTable, so that a button and a key reach the same command.
const PNudgePalette::Button PNudgePalette::kButtons[kButtonCount] = {
    {1000, 19114, "Trim Start Left", "Start Left"}, {1001, 19115, "Trim Start Right", "Start Right"},
    {1002, 19111, "Move Left", "Left"},             {1003, 19110, "Move Right", "Right"},
    {1004, 19116, "Trim End Left", "End Left"},     {1005, 19117, "Trim End Right", "End Right"},
};

namespace {

// The six button pictures, then the background.
UBitmap* gPictures[PNudgePalette::kButtonCount + 1] = {};

constexpr uint8_t kLeft = UKeyCode::kLeft;
constexpr uint8_t kRight = UKeyCode::kRight;

// An entry with an empty UKeyCode is filed without a default key.
const GKeyTableEntry kKeyTable[] = {
    {"Nudge", "Start Left", UKeyCode(0, kLeft, UKeyCode::kCommand)},
    {"Nudge", "Start Right", UKeyCode(0, kRight, UKeyCode::kCommand)},
    {"Nudge", "End Left", UKeyCode(0, kLeft, UKeyCode::kOption)},
    {"Nudge", "End Right", UKeyCode(0, kRight, UKeyCode::kOption)},
    {"Nudge", "Left", UKeyCode()},
    {"Nudge", "Right", UKeyCode()},
    {"Nudge", "Top", UKeyCode()},
    {"Nudge", "Bottom", UKeyCode()},
    {"Nudge", "Graphical Left", UKeyCode()},
    {"Nudge", "Graphical Right", UKeyCode()},
    {"Nudge", "Graphical Top", UKeyCode()},
    {"Nudge", "Graphical Bottom", UKeyCode()},
};

} // namespace

PNudgePalette::PNudgePalette(const UPoint& origin)
    : UFrame(URect(origin.x, origin.y, origin.x + kWidth, origin.y + kHeight), kStyle, nullptr)
{
    UTranslator& translator = UTranslator::instance();
    for (int32_t i = 0; i < kButtonCount; ++i) {
        // The step is one pixel less than the width, so neighbours overlap by a pixel: button 0
        // covers 0 to 25 and button 1 covers 24 to 49. The last one ends at 5 * 24 + 25 = 145,
        // within the palette's 200.
        const int32_t left = i * kButtonStep;
        const URect frame(left, 0, left + kButtonWidth, kButtonHeight);
        auto* button = new UIconSwitch(frame, getPicture(-1), getPicture(i), kButtonMode);
        // The size is the palette's, whatever size the pictures have.
        button->setFrame(frame, false);
        // The palette becomes the owner of the value under this tag, which update() reads back to
        // find the button.
        button->getValue()->setOwner(this, kButtons[i].tag);
        button->setToolTip(translator.translate(kButtons[i].toolTip));
        addChild(button);
    }
}

bool PNudgePalette::drawBackground(const URect&) { return true; }

void PNudgePalette::update(CmObject* sender, int32_t)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    // A value that went back to zero is a button being let go; without this test a click could run
    // its command twice.
    if (!value || value->getValue() == 0)
        return;
    for (const Button& button : kButtons)
        if (button.tag == value->getTag()) {
            GCommand command("Nudge", button.command, static_cast<const char*>(nullptr));
            command.execute(0);
            return;
        }
}

UBitmap* PNudgePalette::getPicture(int32_t index)
{
    // The background sits in the last slot, after the buttons, and is asked for with -1. Other
    // indexes outside the table give null.
    if (index == -1)
        return gPictures[kButtonCount];
    return index >= 0 && index < kButtonCount ? gPictures[index] : nullptr;
}

bool startNudgePalette()
{
    // Slots that are already filled are skipped, so a second start does not load a picture twice
    // and lose the first.
    for (int32_t i = 0; i < PNudgePalette::kButtonCount; ++i)
        if (!gPictures[i])
            gPictures[i] = new UBitmapResource(PNudgePalette::kButtons[i].picture);
    if (!gPictures[PNudgePalette::kButtonCount])
        gPictures[PNudgePalette::kButtonCount] = new UBitmapResource(PNudgePalette::kBackgroundPicture);
    GCommandManager::instance().registerKeyTable(kKeyTable, int32_t(std::size(kKeyTable)));
    return true;
}

bool stopNudgePalette()
{
    for (UBitmap*& picture : gPictures)
        if (picture) {
            picture->release();
            // An emptied slot lets a later start load the picture again and keeps getPicture()
            // from returning a released one.
            picture = nullptr;
        }
    return true;
}

void registerNudgePaletteClasses()
{
    registerClass<PNudgePalette>(UFrame::classRecord(), &createDefaultInstance<PNudgePalette>);
}

void registerNudgePaletteHooks()
{
    // The hooks are function-local statics, so calling this function again does not create them
    // twice.
    static FInitializer start(&startNudgePalette, "PNudgePalette", nullptr, FHookScope::kProgram);
    static FTerminator stop(&stopNudgePalette, "PNudgePalette", FHookScope::kProgram);
}

} // namespace lumetra
