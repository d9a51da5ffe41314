// The element data of every kind in a compiled skin (the framing is UICompiledSkin.cpp).
// Each writeBinary is the exact reverse of its readBinary; what a kind does not store
// (an include's condition, a row's attachment, a progress bar's style, a knob's mode, size
// expressions) keeps the value a new element has.

#include "persistence/streams/FStream.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIViewElement.h"

#include <memory>

namespace lumetra {

namespace {

// The typed read and write calls are joined with && throughout, which runs left to right, so the
// order of terms in a chain is the byte order in the skin. A chain stops at its first failure:
// fields before it already hold new values and later ones keep their old values.
bool readInt(FStream* s, int32_t& v) { return s->readInt32(v); }
// Counterpart of readInt: four bytes per value, so a field moved between this and a 16-bit or
// 8-bit call must be moved in its reader too.
bool writeInt(FStream* s, int32_t v) { return s->writeInt32(v); }

// A colour behind an int32 0/1 presence flag.
bool readOptionalColor(FStream* s, bool& present, UColor& color)
{
    // Starts at 0 so that a failed read never passes an undefined value on.
    int32_t flag = 0;
    if (!readInt(s, flag))
        return false;
    // A nonzero flag counts as present, although the writer stores just 0 or 1.
    present = flag != 0;
    // With flag 0 no colour bytes follow, so nothing more may be read here; color then keeps
    // whatever the caller had in it.
    return !present || readSkinColor(s, color);
}

bool writeOptionalColor(FStream* s, bool present, const UColor& color)
{
    // The colour must be left out when the flag is 0. The reader goes straight on to the next
    // field in that case, and extra bytes would shift everything behind them.
    return writeInt(s, present ? 1 : 0) && (!present || writeSkinColor(s, color));
}

// Turns the stored flag into the existence of a brush, the form in which the text and decor
// elements record that they have a background. The plain colour is kept beside the brush because
// their writers store that field and do not ask the brush.
bool readBrushColor(FStream* s, std::unique_ptr<UBrush>& brush, UColor& color)
{
    bool present = false;
    // A failed read leaves the brush as it was, though color may already have been touched.
    if (!readOptionalColor(s, present, color))
        return false;
    // Flag 0 drops a brush left from earlier use of the element, so the presence of a brush
    // matches the stream after each successful call.
    if (present)
        brush = std::make_unique<UBrush>(color);
    else
        brush.reset();
    return true;
}

} // namespace

// --- the base and the resources ------------------------------------------------------------

bool UIElement::readBinary(FStream* stream) { return readSkinString(stream, name_) && readSkinString(stream, data_); }

// Every derived writer starts by calling its base class, so each record opens with these two
// strings. A field added here would move the data of all kinds at once.
bool UIElement::writeBinary(FStream* stream) const
{
    return writeSkinString(stream, name_) && writeSkinString(stream, data_);
}

bool UIInfoElement::readBinary(FStream* stream) { return UIElement::readBinary(stream) && readSkinString(stream, value); }

bool UIInfoElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeSkinString(stream, value);
}

bool UIResElement::readBinary(FStream* stream) { return UIElement::readBinary(stream) && readSkinString(stream, path); }

bool UIResElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeSkinString(stream, path);
}

// Reads path, optional mask, alpha and a tag, and then the pixels if the tag announces them. An
// element without embedded pixels is a valid result, not an error.
bool UIBitmapElement::readBinary(FStream* stream)
{
    int32_t tag = 0;
    if (!UIResElement::readBinary(stream) || !readOptionalColor(stream, hasMask, mask) || !stream->readInt16(alpha) ||
        !readInt(stream, tag))
        return false;
    // Another tag value means that no pixels follow. The four tag bytes are used up, the bitmap
    // held by the element is not touched, and derived readers carry on with their own fields.
    if (uint32_t(tag) != kCompiledSkinBitmap)
        return true;
    UDIBitmap* bitmap = readSkinBitmap(stream);
    if (!bitmap)
        return false;
    // Alpha and mask belong to the element's fields and arrive ahead of the pixels, so they are
    // put on the new bitmap here, before the element takes it over.
    bitmap->alpha = alpha;
    if (hasMask)
        bitmap->setTransparentColor(mask);
    setBitmap(bitmap);
    return true;
}

bool UIBitmapElement::writeBinary(FStream* stream) const
{
    if (!UIResElement::writeBinary(stream) || !writeOptionalColor(stream, hasMask, mask) || !stream->writeInt16(alpha))
        return false;
    // Pixels can be embedded just from a UDIBitmap that has them. A null pointer also gives a null
    // cast, so an element that was never loaded takes the same path as one with another bitmap
    // class.
    auto* dib = dynamic_cast<UDIBitmap*>(bitmap_);
    // Writing 0 in the tag's place still succeeds: the path is stored, and the reader finds the
    // tag's four bytes where it expects them.
    if (!dib || !dib->getPixels())
        return writeInt(stream, 0);
    return writeInt(stream, int32_t(kCompiledSkinBitmap)) && writeSkinBitmap(stream, dib);
}

// The frame data comes after the bitmap part, whose length varies with the embedded pixels. It
// lines up only if the base reader has consumed the pixels exactly.
bool UIFilmStripElement::readBinary(FStream* stream)
{
    return UIBitmapElement::readBinary(stream) && readInt(stream, frameCount) && readInt(stream, defaultFrame) &&
           readInt(stream, frameAlign) && readInt(stream, interval);
}

bool UIFilmStripElement::writeBinary(FStream* stream) const
{
    return UIBitmapElement::writeBinary(stream) && writeInt(stream, frameCount) && writeInt(stream, defaultFrame) &&
           writeInt(stream, frameAlign) && writeInt(stream, interval);
}

// The rectangle follows the optional pixels, so it has no fixed offset in the record.
bool UISectionElement::readBinary(FStream* stream)
{
    return UIBitmapElement::readBinary(stream) && readSkinRect(stream, rect);
}

bool UISectionElement::writeBinary(FStream* stream) const
{
    return UIBitmapElement::writeBinary(stream) && writeSkinRect(stream, rect);
}

bool UIAnimationElement::readBinary(FStream* stream)
{
    // An element that is read twice starts again from an empty list, so attributes of the first
    // reading cannot mix with those of the second.
    attributes = FXmlAttributeList();
    // The mode takes two bytes here, unlike the four-byte style fields of the views; reading it
    // with readInt would swallow the start of the attributes.
    return UIElement::readBinary(stream) && stream->readInt16(mode) && readSkinAttributes(stream, attributes);
}

bool UIAnimationElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && stream->writeInt16(mode) && writeSkinAttributes(stream, attributes);
}

bool UIAreaElement::readBinary(FStream* stream)
{
    // The bitmap is stored by name, not as pixels.
    return UIElement::readBinary(stream) && readInt(stream, attachment) && readSkinString(stream, bitmapName) &&
           readSkinPoint(stream, offset);
}

bool UIAreaElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeInt(stream, attachment) && writeSkinString(stream, bitmapName) &&
           writeSkinPoint(stream, offset);
}

bool UIColorElement::readBinary(FStream* stream) { return UIElement::readBinary(stream) && readSkinColor(stream, value); }

bool UIColorElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeSkinColor(stream, value);
}

bool UISizeElement::readBinary(FStream* stream) { return UIElement::readBinary(stream) && readInt(stream, value); }

bool UISizeElement::writeBinary(FStream* stream) const { return UIElement::writeBinary(stream) && writeInt(stream, value); }

bool UIFrameElement::readBinary(FStream* stream)
{
    return UIElement::readBinary(stream) && readInt(stream, width) && readInt(stream, height) && readInt(stream, margin);
}

bool UIFrameElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeInt(stream, width) && writeInt(stream, height) &&
           writeInt(stream, margin);
}

bool UIFontElement::readBinary(FStream* stream)
{
    // Field widths differ within this record: size has four bytes, style two unsigned and mode two
    // signed. Both sides must use the same calls in the same order.
    return UIElement::readBinary(stream) && readSkinString(stream, face) && readInt(stream, size) &&
           stream->readUInt16(style) && stream->readInt16(mode) && readSkinColor(stream, color);
}

bool UIFontElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeSkinString(stream, face) && writeInt(stream, size) &&
           stream->writeUInt16(style) && stream->writeInt16(mode) && writeSkinColor(stream, color);
}

bool UIGroupElement::readBinary(FStream* stream)
{
    // The title may be empty; the view builder then shows the group's name instead.
    return UIElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, title) &&
           readSkinRect(stream, sizeLimit);
}

bool UIGroupElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, title) &&
           writeSkinRect(stream, sizeLimit);
}

// --- views ----------------------------------------------------------------------------------

bool UIViewElement::readBinary(FStream* stream)
{
    // Common head of all view kinds: the fields of a derived view start after the cursor string.
    // The geometry is stored unclamped; the view builder limits it to its coordinate range later.
    return UIElement::readBinary(stream) && readInt(stream, position.x) && readInt(stream, position.y) &&
           readInt(stream, width) && readInt(stream, height) && readInt(stream, attachment) &&
           readSkinString(stream, title) && readSkinString(stream, tip) && readSkinString(stream, cursor);
}

bool UIViewElement::writeBinary(FStream* stream) const
{
    return UIElement::writeBinary(stream) && writeInt(stream, position.x) && writeInt(stream, position.y) &&
           writeInt(stream, width) && writeInt(stream, height) && writeInt(stream, attachment) &&
           writeSkinString(stream, title) && writeSkinString(stream, tip) && writeSkinString(stream, cursor);
}

bool UITemplateElement::readBinary(FStream* stream)
{
    // The stream call works on a signed byte, so the value passes through a local of that type.
    int8_t stored = 0;
    if (!UIViewElement::readBinary(stream) || !readSkinString(stream, background) ||
        !readSkinString(stream, shapeName) || !stream->readInt8(stored) || !readInt(stream, windowStyle) ||
        !readSkinString(stream, help))
        return false;
    // The cast undoes the sign: 0x81 is written as -127 and comes back as 129, even if the field
    // is wider than a byte. The assignment waits for the whole chain, so a failed read leaves
    // buttons unchanged.
    buttons = uint8_t(stored);
    return true;
}

bool UITemplateElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeSkinString(stream, background) &&
           writeSkinString(stream, shapeName) && stream->writeInt8(int8_t(buttons)) &&
           writeInt(stream, windowStyle) && writeSkinString(stream, help);
}

bool UIControlElement::readBinary(FStream* stream)
{
    // A fresh list is made before anything is read, so attributes is not null afterwards, even
    // when the read fails or the stream holds no attributes.
    attributes = std::make_unique<FXmlAttributeList>();
    return UIViewElement::readBinary(stream) && readSkinAttributes(stream, *attributes);
}

bool UIControlElement::writeBinary(FStream* stream) const
{
    // A missing list is written as an empty one, so null does not survive a round trip: the
    // element comes back with an empty list. The conditional yields a temporary, so an existing
    // list is copied for this call.
    return UIViewElement::writeBinary(stream) && writeSkinAttributes(stream, attributes ? *attributes : FXmlAttributeList());
}

bool UIGroupViewElement::readBinary(FStream* stream) { return UIViewElement::readBinary(stream) && readInt(stream, style); }

bool UIGroupViewElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style);
}

bool UIHelpButtonElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readSkinString(stream, locator);
}

bool UIHelpButtonElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeSkinString(stream, locator);
}

bool UISwitchElement::readBinary(FStream* stream)
{
    int32_t present = 0;
    // The flag is read last, after the three bitmap and value names, and decides whether the event
    // strings follow.
    if (!UIViewElement::readBinary(stream) || !readInt(stream, style) || !readSkinString(stream, bitmap) ||
        !readSkinString(stream, icon) || !readSkinString(stream, blink) || !readInt(stream, present))
        return false;
    // Each slot is emptied before it is filled, so names from an earlier reading disappear when
    // the flag says there are none. If a string fails to read, the slots behind it keep their old
    // contents.
    for (CmStr& event : events) {
        event = CmStr();
        // Here just the value 1 announces names, which is stricter than the nonzero test for
        // optional colours.
        if (present == 1 && !readSkinString(stream, event))
            return false;
    }
    return true;
}

bool UISwitchElement::writeBinary(FStream* stream) const
{
    // Asked once and used for both the flag and the loop, so the two cannot disagree.
    const bool present = hasEventNames();
    if (!UIViewElement::writeBinary(stream) || !writeInt(stream, style) || !writeSkinString(stream, bitmap) ||
        !writeSkinString(stream, icon) || !writeSkinString(stream, blink) || !writeInt(stream, present ? 1 : 0))
        return false;
    // Empty names are written too, because the reader assigns strings by position: if the third
    // slot alone has a name, the empty strings before it keep it third.
    if (present)
        for (const CmStr& event : events)
            if (!writeSkinString(stream, event))
                return false;
    return true;
}

bool UICheckBoxElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, bitmap);
}

bool UICheckBoxElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, bitmap);
}

bool UIRadioGroupElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readInt(stream, alignment) && readInt(stream, spacing) &&
           readSkinString(stream, bitmaps);
}

bool UIRadioGroupElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, alignment) && writeInt(stream, spacing) &&
           writeSkinString(stream, bitmaps);
}

bool UIScrollBarElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, bitmaps);
}

bool UIScrollBarElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, bitmaps);
}

bool UISliderElement::readBinary(FStream* stream)
{
    // The offset goes out as two separate integers, x before y; the strip colour closes the
    // record.
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, handle) &&
           readSkinString(stream, background) && readInt(stream, offset.x) && readInt(stream, offset.y) &&
           readInt(stream, defaultValue) && readSkinColor(stream, stripColor);
}

bool UISliderElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, handle) &&
           writeSkinString(stream, background) && writeInt(stream, offset.x) && writeInt(stream, offset.y) &&
           writeInt(stream, defaultValue) && writeSkinColor(stream, stripColor);
}

bool UIKnobElement::readBinary(FStream* stream)
{
    // The three names are stored as handle, background, bitmap. Exchanging two of them on one side
    // would raise no error and would silently swap the images.
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, handle) &&
           readSkinString(stream, background) && readSkinString(stream, bitmap) && readInt(stream, offset.x) &&
           readInt(stream, offset.y) && readInt(stream, defaultValue);
}

bool UIKnobElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, handle) &&
           writeSkinString(stream, background) && writeSkinString(stream, bitmap) && writeInt(stream, offset.x) &&
           writeInt(stream, offset.y) && writeInt(stream, defaultValue);
}

bool UITextElement::readBinary(FStream* stream)
{
    // The optional colour makes the middle of this record vary in length: with flag 0 the display
    // width follows the flag directly.
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readInt(stream, justification) &&
           readBrushColor(stream, background, backgroundColor) && readInt(stream, displayWidth);
}

bool UITextElement::writeBinary(FStream* stream) const
{
    // The flag comes from the brush but the colour from backgroundColor. Code that changes the
    // brush must change that field as well, or the old colour is stored.
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeInt(stream, justification) &&
           writeOptionalColor(stream, background != nullptr, backgroundColor) && writeInt(stream, displayWidth);
}

bool UIValueBoxElement::readBinary(FStream* stream)
{
    // Continues after the complete text part, including its optional background, so a change to
    // UITextElement's layout also moves the default value.
    return UITextElement::readBinary(stream) && readInt(stream, defaultValue);
}

bool UIValueBoxElement::writeBinary(FStream* stream) const
{
    return UITextElement::writeBinary(stream) && writeInt(stream, defaultValue);
}

bool UIUpDownBoxElement::readBinary(FStream* stream) { return UIViewElement::readBinary(stream) && readInt(stream, style); }

bool UIUpDownBoxElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style);
}

bool UIImageElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, bitmap);
}

bool UIImageElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, bitmap);
}

bool UILabelElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readInt(stream, justification);
}

bool UILabelElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeInt(stream, justification);
}

bool UIExpandableElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readSkinString(stream, expandTemplate) &&
           readSkinString(stream, switchBitmap) && readSkinString(stream, switchIcon) &&
           readSkinPoint(stream, switchPosition);
}

bool UIExpandableElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeSkinString(stream, expandTemplate) &&
           writeSkinString(stream, switchBitmap) && writeSkinString(stream, switchIcon) &&
           writeSkinPoint(stream, switchPosition);
}

bool UIRowColElement::readBinary(FStream* stream)
{
    // The reserved value is kept and written back as read, which holds the place in front of
    // style.
    return UIViewElement::readBinary(stream) && readInt(stream, reserved) && readInt(stream, style) &&
           readSkinPoint(stream, spacing1) && readSkinPoint(stream, spacing2);
}

bool UIRowColElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, reserved) && writeInt(stream, style) &&
           writeSkinPoint(stream, spacing1) && writeSkinPoint(stream, spacing2);
}

bool UIBitmapScaleElement::readBinary(FStream* stream)
{
    // The maximum is a string because it names a value that the view builder asks the client for;
    // it is not a number.
    return UIViewElement::readBinary(stream) && readInt(stream, style) && readInt(stream, segmentSize) &&
           readSkinString(stream, maximum) && readSkinString(stream, bitmap) && readSkinString(stream, background) &&
           readSkinPoint(stream, offset);
}

bool UIBitmapScaleElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) && writeInt(stream, segmentSize) &&
           writeSkinString(stream, maximum) && writeSkinString(stream, bitmap) &&
           writeSkinString(stream, background) && writeSkinPoint(stream, offset);
}

bool UIBitmapDisplayElement::readBinary(FStream* stream)
{
    return UIViewElement::readBinary(stream) && readSkinString(stream, bitmap);
}

bool UIBitmapDisplayElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeSkinString(stream, bitmap);
}

bool UIDecorElement::readBinary(FStream* stream)
{
    // Uses the same brush and colour pair as the text element, but here the optional colour ends
    // the record.
    return UIViewElement::readBinary(stream) && readInt(stream, style) &&
           readBrushColor(stream, background, backgroundColor);
}

bool UIDecorElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style) &&
           writeOptionalColor(stream, background != nullptr, backgroundColor);
}

bool UIListBoxElement::readBinary(FStream* stream) { return UIViewElement::readBinary(stream) && readInt(stream, style); }

bool UIListBoxElement::writeBinary(FStream* stream) const
{
    return UIViewElement::writeBinary(stream) && writeInt(stream, style);
}

} // namespace lumetra
