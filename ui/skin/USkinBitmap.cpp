/*
 * Forwards the bitmap and collection interfaces to whatever object the current skin has under a
 * given name. skinChanged asks the wizard's description for that object and keeps a reference to
 * it in resolved_, replacing the previous one. The other calls go to resolved_, or give an empty
 * answer while it is null, so they can be made before a skin is there. Pointers obtained through
 * these classes belong to the object resolved at that moment and are not updated by a later skin
 * change.
 */
#include "ui/skin/USkinBitmap.h"

#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "ui/skin/UIDescription.h"

namespace lumetra {

// --- USkinBitmap -----------------------------------------------------------------------------

USkinBitmap::USkinBitmap(const char* name) : name_(name) { skinChanged(); }

USkinBitmap::USkinBitmap(const USkinBitmap& other) : UBitmap(), USkinListener(), name_(other.name_)
{
    // A copy follows no skin changes of its own.
    if (UIWizard::exists())
        UIWizard::instance().removeSkinListener(this);
    listening_ = false;
    retainInto(resolved_, other.resolved_);
}

// The cast gives the null the pointer type that retainInto works with; storing null drops the
// reference held.
USkinBitmap::~USkinBitmap() { retainInto(resolved_, static_cast<UBitmap*>(nullptr)); }

void USkinBitmap::skinChanged()
{
    // Without a wizard the last resolved bitmap stays; during construction that means null.
    if (!listening_ || !UIWizard::exists())
        return;
    UIDescription* description = UIWizard::instance().getDescription();
    // A name the skin lacks leaves resolved_ null, and isValid then answers false.
    retainInto(resolved_, description->findBitmap(name_, true));
}

raster::PixelMap* USkinBitmap::getPixels() { return resolved_ ? resolved_->getPixels() : nullptr; }

// Writes out in both cases, so the caller never reads an old rectangle.
void USkinBitmap::getBounds(URect& out)
{
    if (resolved_)
        resolved_->getBounds(out);
    else
        out = URect();
}

int32_t USkinBitmap::getWidth() { return resolved_ ? resolved_->getWidth() : 0; }
int32_t USkinBitmap::getHeight() { return resolved_ ? resolved_->getHeight() : 0; }
int16_t USkinBitmap::getDepth() { return resolved_ ? resolved_->getDepth() : 0; }

// The colour is set on the resolved bitmap itself: a clone holding the same bitmap shows it too,
// and it is not carried over when a skin change resolves another one.
void USkinBitmap::setTransparentColor(const UColor& color)
{
    if (resolved_)
        resolved_->setTransparentColor(color);
}

void USkinBitmap::clearTransparentColor()
{
    if (resolved_)
        resolved_->clearTransparentColor();
}

bool USkinBitmap::hasTransparentColor() const { return resolved_ && resolved_->hasTransparentColor(); }
const UColor* USkinBitmap::getTransparentColor() const { return resolved_ ? resolved_->getTransparentColor() : nullptr; }
bool USkinBitmap::allocatePixels() { return resolved_ && resolved_->allocatePixels(); }

bool USkinBitmap::copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode)
{
    return resolved_ && resolved_->copyFrom(source, from, to, mode);
}

bool USkinBitmap::copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    return resolved_ && resolved_->copyFromPort(device, from, to, mode);
}

UBitmap* USkinBitmap::createSubBitmap(const URect& rect) { return resolved_ ? resolved_->createSubBitmap(rect) : nullptr; }

bool USkinBitmap::drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode)
{
    return resolved_ && resolved_->drawTo(device, from, to, mode);
}

bool USkinBitmap::hitTest(const UPoint& where) { return resolved_ && resolved_->hitTest(where); }

// --- USkinBitmapCollection -------------------------------------------------------------------

USkinBitmapCollection::USkinBitmapCollection(const char* name) : name_(name) {}

USkinBitmapCollection::~USkinBitmapCollection() { retainInto(resolved_, static_cast<UBitmapCollection*>(nullptr)); }

void USkinBitmapCollection::skinChanged()
{
    // Unlike USkinBitmap there is no listening flag to test, since clone returns null and no
    // silent copies arise.
    if (!UIWizard::exists())
        return;
    retainInto(resolved_, UIWizard::instance().getDescription()->getCollection(name_));
}

void USkinBitmapCollection::addBitmap(UBitmap* bitmap)
{
    if (resolved_)
        resolved_->addBitmap(bitmap);
    else if (bitmap)
        bitmap->release();
}

// Without a resolved collection the request is dropped; it is not repeated once one resolves.
void USkinBitmapCollection::addResource(int32_t resourceId, UResLoader* loader)
{
    if (resolved_)
        resolved_->addResource(resourceId, loader);
}

UBitmap* USkinBitmapCollection::select(int32_t index) { return resolved_ ? resolved_->select(index) : nullptr; }
int32_t USkinBitmapCollection::getCount() const { return resolved_ ? resolved_->getCount() : 0; }
UBitmap* USkinBitmapCollection::getCurrent() const { return resolved_ ? resolved_->getCurrent() : nullptr; }
UBitmap* USkinBitmapCollection::getBitmap(int32_t index) const { return resolved_ ? resolved_->getBitmap(index) : nullptr; }

// No factory is given for either class: both need a name to be constructed.
void registerSkinBitmapClasses()
{
    registerClass<USkinBitmap>(UBitmap::classRecord(), nullptr);
    registerClass<USkinBitmapCollection>(UBitmapCollection::classRecord(), nullptr);
}

} // namespace lumetra
