#pragma once
// Stand-ins for a named bitmap and a named bitmap collection of the current skin that follow
// skin changes: a skin bitmap looks its bitmap up when it is made and on every skin change,
// a skin collection only on skin changes. What they answer is the resolved object's (empty
// answers without one).

#include "ui/draw/UBitmap.h"
#include "ui/skin/UIWizard.h"

namespace lumetra {

class USkinBitmap : public UBitmap, public USkinListener {
    LUMETRA_DECLARE_CLASS(USkinBitmap, UBitmap)
public:
    // The name is referenced, not copied: callers pass static texts.
    explicit USkinBitmap(const char* name);
    // The same name and resolved bitmap (its own reference); no listener.
    USkinBitmap(const USkinBitmap& other);
    ~USkinBitmap() override;
    CmObject* clone() const override { return new USkinBitmap(*this); }

    const char* getSkinName() const { return name_; }
    UBitmap* getResolved() const { return resolved_; }
    // Whether the name resolved.
    bool isValid() override { return resolved_ != nullptr; }
    void skinChanged() override;

    raster::PixelMap* getPixels() override;
    void getBounds(URect& out) override;
    int32_t getWidth() override;
    int32_t getHeight() override;
    int16_t getDepth() override;
    void setTransparentColor(const UColor& color) override;
    void clearTransparentColor() override;
    bool hasTransparentColor() const override;
    const UColor* getTransparentColor() const override;
    bool allocatePixels() override;
    bool copyFrom(UBitmap* source, const URect& from, const URect& to, int32_t mode) override;
    bool copyFromPort(UDrawDevice* device, const URect& from, const URect& to, int32_t mode) override;
    UBitmap* createSubBitmap(const URect& rect) override;
    bool drawTo(UDrawDevice* device, const URect& from, const URect& to, int32_t mode) override;
    bool hitTest(const UPoint& where) override;

private:
    const char* name_;
    UBitmap* resolved_ = nullptr;
    bool listening_ = true;
};

class USkinBitmapCollection : public UBitmapCollection, public USkinListener {
    LUMETRA_DECLARE_CLASS(USkinBitmapCollection, UBitmapCollection)
public:
    // Referenced, not copied; nothing resolves before the next skin change.
    explicit USkinBitmapCollection(const char* name);
    ~USkinBitmapCollection() override;
    CmObject* clone() const override { return nullptr; }

    const char* getSkinName() const { return name_; }
    UBitmapCollection* getResolved() const { return resolved_; }
    bool isValid() override { return resolved_ != nullptr; }
    void skinChanged() override;

    void addBitmap(UBitmap* bitmap) override;
    void addResource(int32_t resourceId, UResLoader* loader) override;
    UBitmap* select(int32_t index) override;
    int32_t getCount() const override;
    UBitmap* getCurrent() const override;
    UBitmap* getBitmap(int32_t index) const override;

private:
    const char* name_;
    UBitmapCollection* resolved_ = nullptr;
};

void registerSkinBitmapClasses();

} // namespace lumetra
