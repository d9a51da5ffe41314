#pragma once
// An expandable view: a panel with a header of fixed height that opens to show a content
// view below the header and closes again. A templated view builds its content from a
// named skin template on every expansion and destroys it on every collapse (telling the
// client "Reset State" first, so that it forgets the controls it bound inside). A toggle
// switch in the header opens and closes it; inside a rack (URackView) the click's
// modifiers decide which of the rack's views open.
//
// An expansion box is a small drawn plus/minus switch: minus while its value is above the
// minimum, plus at the minimum.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/USwitch.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UBitmap;
class UDescriptionClient;
class UDrawDevice;
class UIconSwitch;
class UScheme;

class UExpandableView : public UView {
    LUMETRA_DECLARE_CLASS(UExpandableView, UView)
public:
    static constexpr int32_t kTitle = 0x1;
    // The tag of the header switch's value.
    static constexpr int32_t kSwitchTag = 12347;

    // Empty, collapsed, with no header height, switch or bitmaps.
    UExpandableView() = default;
    // The frame's height is the header's. Without both bitmaps the skin's "bmExpandBitmap"
    // and "bmExpandIcon" are taken; with only one of them there is no switch. A position
    // of (-1, -1) puts the switch 8 pixels in from the right edge, at the top.
    UExpandableView(const URect& frame, int32_t style, const char* title, UBitmap* switchBitmap, UBitmap* switchIcon,
                    const UPoint& switchPosition);
    ~UExpandableView() override;

    int32_t getStyle() const { return style_; }
    int32_t getCollapsedHeight() const { return collapsedHeight_; }
    UIconSwitch* getSwitch() const { return expandSwitch_; }
    UView* getContent() const { return content_; }
    const CmStr& getTemplateName() const { return contentTemplate_; }
    UDescriptionClient* getTemplateClient() const { return client_; }
    bool isTemplated() const { return templated_; }
    // The content of a view without a template (the caller's reference): kept while
    // collapsed, shown while expanded. Refused while expanded or templated.
    bool setContent(UView* content);

    // Only the first call, while no template and no client are set, stores them (the
    // client retained); the content is then built on every expansion.
    void setContentTemplate(const char* name, UDescriptionClient* client);
    // The skin builder's name for it.
    void setExpandTemplate(const char* name, UDescriptionClient* client) { setContentTemplate(name, client); }

    // True when the view is in that state afterwards: false for an expansion without
    // content (no template, an unknown one) and for collapsing a view without content.
    bool setExpanded(bool expand);
    bool isExpanded() const { return expanded_; }

    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    void draw(const URect& area) override;
    // The switch is brought to the front after every child added, so content never covers it.
    bool addChild(UView* child) override;
    // A detached content view, with everything inside it, counts as part of this view.
    bool isAncestorOf(const UView* view) const override;
    // The view follows its content's height.
    void setChildFrame(UView* child, const URect& frame, bool invalidate) override;

private:
    // Through the parent when there is one, so that a row or column lays out again.
    void placeSelf(const URect& frame);

    int32_t style_ = 0;
    bool expanded_ = false;
    bool templated_ = false;
    int32_t collapsedHeight_ = 0;
    UView* content_ = nullptr;
    UDescriptionClient* client_ = nullptr;
    CmStr contentTemplate_;
    UIconSwitch* expandSwitch_ = nullptr;
    UBitmap* backBitmap_ = nullptr;       // not owned
    UBitmap* backRepeatBitmap_ = nullptr; // not owned
};

class UExpansionBox : public USwitchBase {
    LUMETRA_DECLARE_CLASS(UExpansionBox, USwitchBase)
public:
    static constexpr int32_t kOpaque = 0x1;
    static constexpr int32_t kTransparent = 0x4;
    static constexpr int32_t kAlwaysMinus = 0x8;
    static constexpr int32_t kAlwaysPlus = 0x10;
    static constexpr int32_t kBoxSize = 9;

    UExpansionBox(const URect& frame, UValue* value, int32_t style);
    ~UExpansionBox() override;

    int32_t getStyle() const { return style_; }
    const UColor& getBackgroundColorValue() const { return backgroundColor_; }
    const UColor& getPenColor() const { return penColor_; }
    void setBackgroundColor(const UColor& color) { backgroundColor_ = color; }
    void setPenColor(const UColor& color) { penColor_ = color; }
    // Whether the box shows minus now.
    bool showsMinus() const;

    void draw(const URect& area) override;
    using USwitchBase::update;
    bool update(const URect& area) override;

private:
    int32_t style_;
    UColor backgroundColor_{UColor::kWhite};
    UColor penColor_{UColor::kBlack};
};

// The plus or minus glyph in a box: opaque boxes are filled and framed in their colours,
// others get the scheme's raised frame; the sign is drawn in the pen colour.
void drawExpansionGlyph(UDrawDevice& port, UScheme* scheme, const URect& box, bool minus, bool opaque,
                        const UColor& background, const UColor& pen);

void registerExpandableViewClasses();

} // namespace lumetra
