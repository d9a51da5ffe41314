#pragma once
// One loaded skin: the element tree read by UIDescriptionParser and the lookups by name
// that the program asks of it. Counted; the root and the tree die with the last reference.

#include "foundation/object/FShared.h"
#include "ui/skin/UIElement.h"

#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class UBitmap;

class UIDescription : public FShared {
    LUMETRA_DECLARE_CLASS(UIDescription, FShared)
public:
    UIDescription();
    ~UIDescription() override;
    UIDescription(const UIDescription&) = delete;
    UIDescription& operator=(const UIDescription&) = delete;
    CmObject* clone() const override { return nullptr; }

    UISkinElement* getRoot() { return &root_; }

    // Moves the other's templates, then its resources, to the ends of ours; drops its header
    // and scheme and releases it. Null does nothing.
    void merge(UIDescription* other);
    // Resolves every template directly below the templates section, in order.
    void resolveTemplates();

    // The "info" of that name in the header, else the file of its "bitmap" of that name.
    bool getHeaderValue(const char* name, CmStr& out);
    UIElement* findViewDescription(const char* name);
    UIElement* findGroup(const char* name);
    // Every template whose base name is the name, in order; empty for none or an empty name.
    std::vector<UIElement*> findTemplates(const char* baseName);
    // The first "bitmap", "section" or "filmstrip" directly in the resources of that name.
    UIBitmapElement* findBitmapElement(const char* name);

    // The skin bitmap of that name (not retained), null when there is none. Until the
    // skin's bitmap collection is built from its resources, bitmaps are given by name.
    UBitmap* findBitmap(const char* name) const;
    // Retained; replaces a bitmap of the same name.
    void addBitmap(const char* name, UBitmap* bitmap);

    // The current skin's description (not retained); null until a skin is loaded.
    static UIDescription* getCurrent();
    static void setCurrent(UIDescription* description);

    bool hasSchemeEntries();
    bool getSchemeColor(const char* name, UColor& out);
    // Applies the scheme section to the current drawing scheme.
    void applySchemeSection();

private:
    UISkinElement root_;
    std::vector<std::pair<std::string, UBitmap*>> bitmaps_;
};

UIDescription* newUIDescription();
void registerDescriptionClasses();

} // namespace lumetra
