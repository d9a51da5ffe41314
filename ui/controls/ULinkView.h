#pragma once
// A link: a left-aligned, underlined label in the scheme's hyperlink colour (brush 31)
// whose click hands its link (a web address, or "mailto:" and a mail address) to the
// program's help browser. While no help browser exists a click opens nothing.

#include "foundation/text/CmStr.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class ULabel;

// What a link view hands its link to: the help browser, which lives in a layer above.
class ULinkHandler {
public:
    virtual ~ULinkHandler() = default;
    virtual bool openURL(const char* url) = 0;
    virtual bool mailto(const char* address, const char* subject, const char* body) = 0;
};

class ULinkView : public UView {
    LUMETRA_DECLARE_CLASS(ULinkView, UView)
public:
    static constexpr const char* kMailPrefix = "mailto:";
    static constexpr int32_t kLinkCursor = 4;

    // No label, an empty link.
    ULinkView() : ULinkView(URect(), nullptr) {}
    ULinkView(const URect& frame, const char* link);
    // The label with the text at the rectangle's origin, fitted to its text, and the link
    // view around it.
    static ULinkView* create(const URect& frame, const char* text, const char* link);
    // A new link view with its own label.
    CmObject* clone() const override;

    void setLink(const char* link) { link_ = link ? link : ""; }
    const CmStr& getLink() const { return link_; }
    void setAddress(const char* address) { setLink(address); }
    const CmStr& getAddress() const { return link_; }
    // The shown text; the link view's own name stays.
    void setName(const char* name) override;
    void setTitle(const char* title) { setName(title); }
    ULabel* getLabel() const { return label_; }

    bool onMouseEnter(const UPoint& where) override;
    // True when the link was handed to the help browser, else the view's own answer.
    bool onMouseDown(const UPoint& where) override;

    // The help browser, or null (not owned).
    static void setLinkHandler(ULinkHandler* handler);
    static ULinkHandler* getLinkHandler();

private:
    ULabel* label_ = nullptr; // a child
    CmStr link_;
};

void registerLinkViewClass();

} // namespace lumetra
