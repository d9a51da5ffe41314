#include "ui/controls/UBitmapControls.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

namespace {

template <class T> void retainInto(T*& slot, T* object)
{
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

} // namespace

UBitmapCheckBox::UBitmapCheckBox(const URect& frame, UValue* value, const char* name, UBitmap* bitmap)
    : UCheckBox(frame, value, name)
{
    retainInto(bitmap_, bitmap);
}

UBitmapCheckBox::~UBitmapCheckBox() { retainInto(bitmap_, static_cast<UBitmap*>(nullptr)); }

UBitmapRadioButton::UBitmapRadioButton(const URect& frame, UValue* value, const char* name, UBitmap* bitmap)
    : URadioButton(frame, value, name)
{
    retainInto(bitmap_, bitmap);
}

UBitmapRadioButton::~UBitmapRadioButton() { retainInto(bitmap_, static_cast<UBitmap*>(nullptr)); }

UBitmapScrollBar::UBitmapScrollBar(const URect& frame, UBitmapCollection* bitmaps, int16_t orientation,
                                   UValue* value, int32_t arrowIndex, int32_t thumbIndex, int32_t trackIndex)
    : UScrollBar(frame, orientation, value), indices_{arrowIndex, thumbIndex, trackIndex}
{
    retainInto(bitmaps_, bitmaps);
}

UBitmapScrollBar::~UBitmapScrollBar() { retainInto(bitmaps_, static_cast<UBitmapCollection*>(nullptr)); }

void registerBitmapControlClasses()
{
    registerClass<UBitmapCheckBox>(UCheckBox::classRecord(), &createDefaultInstance<UBitmapCheckBox>);
    registerClass<UCrossCheckBox>(UCheckBox::classRecord(), &createDefaultInstance<UCrossCheckBox>);
    registerClass<UBitmapRadioButton>(URadioButton::classRecord(), &createDefaultInstance<UBitmapRadioButton>);
    registerClass<UBitmapScrollBar>(UScrollBar::classRecord(), &createDefaultInstance<UBitmapScrollBar>);
}

} // namespace lumetra
