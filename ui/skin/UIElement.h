#pragma once
// The typed element tree of a skin description: the element base with its kind table and
// tree operations, and every element that is not a view description (UIViewElement.h).
// An element is owned by its parent; deleting one deletes its children and what it holds.

#include "ui/draw/UColor.h"
#include "ui/draw/UGeometry.h"
#include "ui/skin/UIAttributes.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FStream;
class UBitmap;
class UBitmapCollection;
class UCompositeWindowShape;
class UCursor;
class UFont;

enum SkinElementKind : int32_t {
    kSkinUnknown = 0, kSkinComment, kSkinSkin, kSkinHeader, kSkinInfo, kSkinInclude, kSkinResources,
    kSkinRes, kSkinBitmap, kSkinFilmStrip, kSkinCollection, kSkinSection, kSkinCursor, kSkinAnimation,
    kSkinFontResource, kSkinShape, kSkinArea, kSkinScheme, kSkinColor, kSkinSize, kSkinBrush, kSkinPen,
    kSkinTranslations, kSkinTemplates, kSkinFrame, kSkinRow, kSkinCol, kSkinFont, kSkinGroup,
    kSkinVariant, kSkinView, kSkinTemplate, kSkinControl, kSkinGroupView, kSkinButton, kSkinHelpButton,
    kSkinSwitch, kSkinCheckBox, kSkinRadioButton, kSkinRadioGroup, kSkinScrollBar, kSkinTitleBar,
    kSkinSlider, kSkinKnob, kSkinText, kSkinEdit, kSkinValueBox, kSkinRationalBox, kSkinUpDownBox,
    kSkinOptMenu, kSkinOptToggle, kSkinImage, kSkinLabel, kSkinExpandable, kSkinRowCol, kSkinRack,
    kSkinBitmapScale, kSkinBitmapDisplay, kSkinDecor, kSkinListBox, kSkinProgressBar,
    kSkinBitmapRadioButton, kSkinKindCount
};

// The tag of a kind (the kind is its index); null outside 0..61.
const char* getSkinTagName(int32_t kind);
// The kind whose tag equals the text exactly; -1 when none.
int32_t findSkinTag(const char* tag);
// The kind of a kind's base class; -1 for kind 0 and the classless kinds.
int32_t getSkinBaseKind(int32_t kind);

// Declares newInstance and getKind of an element class.
#define LUMETRA_SKIN_ELEMENT(Class, Kind)                                      \
public:                                                                        \
    UIElement* newInstance() const override { return new Class; }              \
    int32_t getKind() const override { return Kind; }                          \
                                                                               \
private:

class UIElement {
public:
    UIElement() = default;
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;
    virtual ~UIElement();

    // Reads "name" and "data"; never fails.
    virtual void readAttributes(const FXmlAttributeList& list);
    virtual void writeAttributes(FXmlAttributeList& list) const;
    // Resolves the children in order.
    virtual void resolve();
    virtual bool isValid() const;
    // The element's data in a compiled skin (UICompiledSkin.h): the base reads and writes
    // name and data; each kind adds what it stores. False when the stream ends or fails.
    virtual bool readBinary(FStream* stream);
    virtual bool writeBinary(FStream* stream) const;
    virtual UIElement* newInstance() const { return new UIElement; }
    virtual int32_t getKind() const { return kSkinUnknown; }
    // True for 0, the own kind and the kinds of the base classes.
    bool isKindOf(int32_t kind) const;

    void addChild(UIElement* child);
    // The child leaves the children; it is not deleted.
    void removeChild(UIElement* child);
    UIElement* getParent() const { return parent_; }
    int32_t getChildCount() const { return int32_t(children_.size()); }
    UIElement* getChild(int32_t index) const { return children_[size_t(index)]; }
    const std::vector<UIElement*>& getChildren() const { return children_; }
    // Exact kind comparison, parent first.
    UIElement* findAncestorOfKind(int32_t kind) const;
    // Kind 0 matches any kind, kind 30 any view kind; recursive searches depth first.
    UIElement* findElement(const char* name, int32_t kind, bool recursive) const;

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name; }
    const CmStr& getData() const { return data_; }
    // The name up to its last ':'.
    CmStr getBaseName() const;
    bool hasBaseName(const char* text) const;

protected:
    // The base reading without "name" and "data" (for kinds that store something else).
    void readNameAndData(const FXmlAttributeList& list);
    void writeNameAndData(FXmlAttributeList& list) const;

    UIElement* parent_ = nullptr;
    std::vector<UIElement*> children_;
    CmStr name_;
    CmStr data_;
};

// A new element of the class whose tag equals the text exactly, its attributes read;
// null for the tags without a creatable class and any other text.
UIElement* createSkinElement(const char* tag, const FXmlAttributeList& list);
// A new, empty element of the kind's class for a compiled record; null for kinds 0, 2, 7,
// 14, 20, 21, 23, 24 and any kind outside 0..61.
UIElement* createSkinElementByKind(int32_t kind);

class UICommentElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UICommentElement, kSkinComment)
public:
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
};

class UIHeaderElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIHeaderElement, kSkinHeader)
public:
    bool isValid() const override { return true; }
};

class UIResourcesElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIResourcesElement, kSkinResources)
public:
    bool isValid() const override { return true; }
};

class UISchemeElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UISchemeElement, kSkinScheme)
public:
    bool isValid() const override { return true; }
};

class UITemplatesElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UITemplatesElement, kSkinTemplates)
public:
    bool isValid() const override { return true; }
};

// The root: links one child of each section kind.
class UISkinElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UISkinElement, kSkinSkin)
public:
    bool isValid() const override { return true; }
    // The linked section; else the first child of its kind; else a new empty one, appended.
    UIElement* getHeader() { return getSection(0, kSkinHeader); }
    UIElement* getResources() { return getSection(1, kSkinResources); }
    UIElement* getScheme() { return getSection(2, kSkinScheme); }
    UIElement* getTemplates() { return getSection(3, kSkinTemplates); }
    // The linked section of that kind is deleted; the element is linked and appended.
    void setHeader(UIElement* element) { setSection(0, kSkinHeader, element); }
    void setScheme(UIElement* element) { setSection(2, kSkinScheme, element); }

private:
    UIElement* getSection(int32_t slot, int32_t kind);
    void setSection(int32_t slot, int32_t kind, UIElement* element);
    UIElement* sections_[4] = {};
};

class UIInfoElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIInfoElement, kSkinInfo)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    CmStr value;
};

// The file (in the name) and a condition.
class UIIncludeElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIIncludeElement, kSkinInclude)
public:
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    const CmStr& getFile() const { return name_; }
    CmStr condition;
};

class UITranslationsElement : public UIIncludeElement {
    LUMETRA_SKIN_ELEMENT(UITranslationsElement, kSkinTranslations)
};

class UIResElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIResElement, kSkinRes)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return !name_.isEmpty() && !path.isEmpty(); }
    CmStr path;
};

class UIBitmapElement : public UIResElement {
    LUMETRA_SKIN_ELEMENT(UIBitmapElement, kSkinBitmap)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    ~UIBitmapElement() override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    // The loaded bitmap, owned (one reference); the document fills it.
    UBitmap* getBitmap() const { return bitmap_; }
    void setBitmap(UBitmap* bitmap); // takes the caller's reference

    bool hasMask = false;
    UColor mask;
    int16_t alpha = -1;

private:
    UBitmap* bitmap_ = nullptr;
};

class UIFilmStripElement : public UIBitmapElement {
    LUMETRA_SKIN_ELEMENT(UIFilmStripElement, kSkinFilmStrip)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return UIResElement::isValid() && frameCount > 0; }
    int32_t frameCount = 0;
    int32_t defaultFrame = 0;
    int32_t frameAlign = 0; // 0 vertical, 1 horizontal
    int32_t interval = 100;
};

class UISectionElement : public UIBitmapElement {
    LUMETRA_SKIN_ELEMENT(UISectionElement, kSkinSection)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return UIResElement::isValid() && !rect.isEmpty(); }
    URect rect;
};

class UICollectionElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UICollectionElement, kSkinCollection)
public:
    ~UICollectionElement() override;
    UBitmapCollection* getCollection() const { return collection_; }
    void setCollection(UBitmapCollection* collection); // takes the caller's reference

private:
    UBitmapCollection* collection_ = nullptr;
};

class UICursorElement : public UIResElement {
    LUMETRA_SKIN_ELEMENT(UICursorElement, kSkinCursor)
public:
    ~UICursorElement() override;
    void readAttributes(const FXmlAttributeList& list) override;
    UCursor* getCursor() const { return cursor_; }
    void setCursor(UCursor* cursor); // takes the caller's reference

private:
    UCursor* cursor_ = nullptr;
};

class UIAnimationElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIAnimationElement, kSkinAnimation)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool getBitmapName(CmStr& out) const;
    int16_t mode = 0;
    FXmlAttributeList attributes;
};

class UIShapeElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIShapeElement, kSkinShape)
public:
    ~UIShapeElement() override;
    bool isValid() const override { return true; }
    UCompositeWindowShape* getShape() const { return shape_; }
    void setShape(UCompositeWindowShape* shape); // takes the caller's reference
    bool hasShape() const { return shapeMade_; }

private:
    UCompositeWindowShape* shape_ = nullptr;
    bool shapeMade_ = false;
};

class UIAreaElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIAreaElement, kSkinArea)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return !bitmapName.isEmpty(); }
    CmStr bitmapName;
    UPoint offset;
    int32_t attachment = 0;
};

class UIColorElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIColorElement, kSkinColor)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    UColor value;
};

class UISizeElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UISizeElement, kSkinSize)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t value = 0;
};

class UIFrameElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIFrameElement, kSkinFrame)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t width = 0;
    int32_t height = 0;
    int32_t margin = 0;
    int32_t attachment = 0;
};

class UIRowElement : public UIFrameElement {
    LUMETRA_SKIN_ELEMENT(UIRowElement, kSkinRow)
public:
    bool isValid() const override { return true; }
};

class UIColElement : public UIFrameElement {
    LUMETRA_SKIN_ELEMENT(UIColElement, kSkinCol)
public:
    bool isValid() const override { return true; }
};

class UIFontElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIFontElement, kSkinFont)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return !face.isEmpty() || !name_.isEmpty(); }
    // The font from a font description, a platform face or a scheme font; false (the font
    // unchanged) when none applies.
    bool applyTo(UFont& font) const;

    CmStr face;
    int32_t size = 12;
    uint16_t style = 0;
    int16_t mode = 0;
    UColor color{uint32_t(0)};
};

// The font of the nearest enclosing "font" element.
bool applySkinFont(const UIElement* element, UFont& font);

class UIGroupElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIGroupElement, kSkinGroup)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
    CmStr title;
    URect sizeLimit{1, 1, kSkinUnbounded, kSkinUnbounded};
};

// The condition, kept as the name.
class UIVariantElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIVariantElement, kSkinVariant)
public:
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
};

} // namespace lumetra
