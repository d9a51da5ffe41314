#include "editors/timeview/PStdButton.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/editors/GTool.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

namespace {

// The scheme's bevel elements of a plain face.
constexpr int32_t kRaisedBevel = 4;
constexpr int32_t kPressedBevel = 5;

UTranslatedString switchNames[PStdButton::kSwitchNameCount] = {
    {"Autoscroll"},      {"Show Info"},      {"Solo Editor"},   {"Snap to Zero Crossing"}, {"Loop Marker"},
    {"Show Hitpoints"},  {"Pitch Detection"}, {"Show Regions"}, {"Show Audio Event"},
};

// A skin's <control class="PStdButton" name="..." icon="..." title="..."/>: the client's value
// of the name, the face and the icon from the skin.
UView* makeStdButton(UIControlElement* element, UDescriptionClient* client)
{
    if (element == nullptr)
        return nullptr;
    UValue* value = client != nullptr ? client->getValue(element->getName().text()) : nullptr;
    const CmStr icon = getSkinAttribute(element, "icon");
    UBitmap* iconBitmap = icon.isEmpty() ? nullptr : findEditorBitmap(icon.text());
    // The skin's titles are translated as they are read.
    const char* title = element->title.isEmpty() ? "" : element->title.text();
    return new PStdButton(getSkinViewRect(element), findEditorBitmap(PStdButton::kFaceBitmap), iconBitmap, value,
                          title);
}

} // namespace

PStdButton::PStdButton(const URect& frame, UBitmap* face, UBitmap* icon, UValue* value, const char* title)
    : UIconSwitch(frame, face, icon, kToggle, value)
{
    // The face holds four states and a column more than the button: the button keeps its frame.
    frame_ = frame;
    updateBounds();
    if (title != nullptr && *title != '\0')
        setName(title);
}

void PStdButton::draw(const URect& area)
{
    if (getIcon() != nullptr) {
        UIconSwitch::draw(area);
        return;
    }
    UScheme* scheme = getScheme();
    if (scheme == nullptr)
        return;
    const bool on = getValue() != nullptr && getValue()->isEnabled() && getIntValue() == getMax();
    const URect all(0, 0, getWidth(), getHeight());
    {
        UDrawPort port(this);
        port.setBrush(scheme->getBrush(on ? SchemeElement::kSelect : SchemeElement::kButtonFace));
        port.fillRect(all);
        scheme->drawElement(&port, all, on ? kPressedBevel : kRaisedBevel, nullptr);
        if (getOverlay() == nullptr && !getName().isEmpty()) {
            port.setPen(scheme->getPen(on ? SchemeElement::kTextSelect : SchemeElement::kText));
            port.setFont(scheme->getFont(SchemeFont::kTinyLabelFont));
            port.drawTextInRect(getName().text(), all, 0, 0);
        }
    }
    // The icon over the face, as the switch places it.
    UIconSwitch::draw(area);
}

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
    UIWizard::registerControlClass("PStdButton", &makeStdButton);
}

} // namespace lumetra
