#include "editors/timeview/PStdButton.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/editors/GTool.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

namespace {

UTranslatedString switchNames[PStdButton::kSwitchNameCount] = {
    {"Autoscroll"},      {"Show Info"},      {"Solo Editor"},   {"Snap to Zero Crossing"}, {"Loop Marker"},
    {"Show Hitpoints"},  {"Pitch Detection"}, {"Show Regions"}, {"Show Audio Event"},
};

} // namespace

int32_t PStdButton::getButtonWidth()
{
    UBitmap* face = findEditorBitmap(kFaceBitmap);
    return face ? face->getWidth() : kDefaultWidth;
}

const char* PStdButton::getSwitchName(int32_t index)
{
    return index >= 0 && index < kSwitchNameCount ? switchNames[index].getText() : nullptr;
}

void registerStdButtonClasses()
{
    registerClass<PStdButton>(UIconSwitch::classRecord(), &createDefaultInstance<PStdButton>);
}

} // namespace lumetra
