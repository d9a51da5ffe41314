#pragma once
// One loaded skin: the element tree read by UIDescriptionParser and the lookups by name
// that the program asks of it. Counted; the root and the tree die with the last reference.

#include "foundation/object/FShared.h"
#include "ui/skin/UIElement.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {

class FFileSystem;
class FPath;
class FStream;
class UBitmap;
class UBitmapCollection;
class UCompositeWindowShape;
class UCursor;
class UDIBitmap;
class UAnimation;
class UFilmStrip;

class UIDescription : public FShared {
    LUMETRA_DECLARE_CLASS(UIDescription, FShared)
public:
    UIDescription();
    ~UIDescription() override;
    UIDescription(const UIDescription&) = delete;
    UIDescription& operator=(const UIDescription&) = delete;
    CmObject* clone() const override { return nullptr; }

    // Translation files larger than this are passed over: the size is the skin's.
    static constexpr int64_t kMaxTranslationsSize = int64_t(16) << 20;
    // A section may be cut from another section: a chain of more sections than this (or one
    // that leads back to itself) cuts nothing, so that a skin cannot exhaust the stack.
    static constexpr int32_t kMaxSectionChain = 32;

    UISkinElement* getRoot() { return &root_; }

    // Retains the new source, releases the old and copies the path of the skin's XML
    // file inside it (none: empty). Without a source no file is read. The source is a file
    // system rooted at the skin (a virtual one over its folder or archive); the native file
    // system is taken as none.
    void setSource(FFileSystem* source, const FPath* path);
    FFileSystem* getSource() const { return source_; }
    // The XML file's path inside the source; null when there is none.
    const FPath* getPath() const { return path_; }
    // The path of a file the skin names: from the source's root when it starts with "/",
    // else from the XML file's folder. False (nothing to read) for an empty name or one
    // with a "." or ".." part, so that a skin reads nothing outside its source.
    bool makeSourcePath(const CmStr& file, FPath& out) const;
    // The file opened for reading from the source (one reference, closeFile gives it up);
    // null without a source or when it does not open.
    FStream* openSourceFile(const CmStr& file) const;

    // Moves the other's templates, then its resources, to the ends of ours; drops its header
    // and scheme and releases it. Null does nothing.
    void merge(UIDescription* other);
    // Resolves every template directly below the templates section, in order.
    void resolveTemplates();

    // The paths of the header's includes whose file is set and whose condition holds
    // (no client), in order; the list's count.
    int32_t collectIncludes(std::vector<FPath>& list);
    // The same for the header's "translations", without conditions.
    int32_t collectTranslations(std::vector<FPath>& list);
    // Hands every translation file of the header to the translator; a file that does not
    // open, is empty or is larger than kMaxTranslationsSize is passed over.
    void loadTranslations();

    // The "info" of that name in the header, else the file of its "bitmap" of that name.
    bool getHeaderValue(const char* name, CmStr& out);
    // The header's "Preview-Bitmap", keyed; null when there is none or it does not load.
    UBitmap* getPreviewBitmap();
    UIElement* findViewDescription(const char* name);
    UIElement* findGroup(const char* name);
    // Every template whose base name is the name, in order; empty for none or an empty name.
    std::vector<UIElement*> findTemplates(const char* baseName);
    // The first "bitmap", "section" or "filmstrip" directly in the resources of that name.
    UIBitmapElement* findBitmapElement(const char* name);

    // Lookups of resources. Each is made on first use and owned by its element (callers
    // retain what they keep); null for an unknown or empty name, an element of another
    // kind, or a file that is missing or does not decode, which a later request tries
    // again.
    UBitmap* findBitmap(const char* name, bool keyed);
    // A section's sub-bitmap (keyed as asked), a film strip, or the element's own bitmap
    // (always keyed).
    UBitmap* getBitmapObject(UIBitmapElement* element, bool keyed);
    // The element's file decoded at depth 24 with the element's alpha, and with keyed its
    // mask colour as the transparent colour.
    UBitmap* loadBitmapElement(UIBitmapElement* element, bool keyed);
    // Cut from the file of the section's file name when the source holds one, else from
    // the bitmap element of that name (see kMaxSectionChain).
    UBitmap* getSectionBitmap(UISectionElement* element, bool keyed);
    UFilmStrip* getFilmStripBitmap(UIFilmStripElement* element);
    // The bitmaps of the collection's "bitmap" elements that load, in order.
    UBitmapCollection* getCollection(const char* name);
    // The "animation" resource of that name over a film strip: a film-strip animation of
    // the control whose mode takes the element's low 8 mode bits; otherwise the built-in
    // animation of that name ("blend", "rotate") for the animated bitmap. Null for other
    // names; one reference for the caller.
    UAnimation* createAnimation(const char* name, CmObject* control, UBitmap* animatedBitmap);
    // The skin's cursor of that name, else the standard cursor of that name.
    UCursor* getCursor(const char* name);
    // The masks of the shape's areas whose bitmap has a mask colour and loads; made once.
    UCompositeWindowShape* getShape(const char* name);
    // Reads the scheme section's cursors and puts each in place of the standard cursor of
    // its name.
    void loadSchemeCursors();
    // Collections, bitmaps and cursors of the resources in order, then the preview.
    void preloadResources();
    // A bitmap code gives by name (retained; replaces one of the same name), found by the
    // one-argument findBitmap before the skin's own bitmap elements (keyed).
    void addBitmap(const char* name, UBitmap* bitmap);
    UBitmap* findBitmap(const char* name);

    // The current skin's description (not retained); null until a skin is loaded.
    static UIDescription* getCurrent();
    static void setCurrent(UIDescription* description);

    bool hasSchemeEntries();
    bool getSchemeColor(const char* name, UColor& out);
    // Applies the scheme section to the current drawing scheme.
    void applySchemeSection();

private:
    // The cursor element's cursor, read on first use.
    UCursor* loadCursor(UICursorElement* element);
    UBitmapCollection* makeCollection(UICollectionElement* element);
    // The element's file decoded, with its alpha and (keyed) its mask colour; a new
    // reference, or null.
    UDIBitmap* decodeBitmapFile(const UIBitmapElement* element, bool keyed);

    UISkinElement root_;
    std::vector<std::pair<std::string, UBitmap*>> bitmaps_;
    FFileSystem* source_ = nullptr;
    FPath* path_ = nullptr;
    // The sections being cut, so that sections naming each other end.
    std::vector<const UIElement*> resolving_;
};

UIDescription* newUIDescription();
void registerDescriptionClasses();

} // namespace lumetra
