#include "ui/skin/UIDescriptionParser.h"

#include "persistence/streams/FMemoryStream.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"

namespace lumetra {

namespace {

// States: the section being read.
enum : int32_t { kTop = 0, kInHeader = 1, kInResources = 2, kInScheme = 4, kInTemplates = 8 };

FStream* memoryStream(const char* text, int32_t length)
{
    return new FMemoryStream(const_cast<char*>(text), length > 0 ? length : 0);
}

} // namespace

UIDescriptionParser::UIDescriptionParser(FStream* stream) : FXmlReader(stream, true), description_(new UIDescription)
{
    setOptions(getOptions() & ~kReportComments);
}

UIDescriptionParser::UIDescriptionParser(const char* text, int32_t length)
    : FXmlReader(memoryStream(text, length), true), description_(new UIDescription)
{
    stream_->release(); // the reader holds its own reference
    setOptions(getOptions() & ~kReportComments);
}

UIDescriptionParser::~UIDescriptionParser()
{
    if (description_)
        description_->release();
}

UIDescription* UIDescriptionParser::takeDescription()
{
    UIDescription* description = description_;
    description_ = nullptr;
    if (description)
        description->resolveTemplates();
    return description;
}

bool UIDescriptionParser::skipContent(bool isEmpty, void* context)
{
    if (isEmpty)
        return true;
    const bool wasSkipping = skipping_;
    skipping_ = true;
    const bool ok = parse(context);
    skipping_ = wasSkipping;
    return ok;
}

bool UIDescriptionParser::place(UIElement* element, int32_t& state, UIElement*& parent, bool& dropped)
{
    UISkinElement* root = description_->getRoot();
    const int32_t kind = element->getKind();
    dropped = false;
    switch (state_) {
    case kTop:
        switch (kind) {
        case kSkinSkin:
        case kSkinTemplates:
            dropped = true;
            return true;
        case kSkinHeader:
            dropped = true;
            state = kInHeader;
            return true;
        case kSkinResources:
            dropped = true;
            state = kInResources;
            return true;
        case kSkinScheme:
            dropped = true;
            state = kInScheme;
            return true;
        case kSkinTemplate:
            state = kInTemplates;
            if (!(mask_ & kTemplates)) {
                dropped = true;
                return true;
            }
            root->getTemplates()->addChild(element);
            parent = element;
            return true;
        default:
            return false;
        }
    case kInHeader:
        if (kind != kSkinInfo && kind != kSkinInclude && kind != kSkinBitmap)
            return false;
        root->getHeader()->addChild(element);
        parent = element;
        return true;
    case kInResources:
        switch (kind) {
        case kSkinBitmap:
        case kSkinFilmStrip:
        case kSkinSection:
            (parent_ ? parent_ : root->getResources())->addChild(element);
            break;
        case kSkinCollection:
        case kSkinCursor:
        case kSkinAnimation:
        case kSkinShape:
            root->getResources()->addChild(element);
            break;
        case kSkinArea:
            if (!parent_) {
                dropped = true; // owned by nobody: deleted, still without an error
                return true;
            }
            parent_->addChild(element);
            break;
        default:
            return false;
        }
        parent = element;
        return true;
    case kInScheme:
        if (kind != kSkinCursor && kind != kSkinColor && kind != kSkinSize && kind != kSkinFont)
            return false;
        root->getScheme()->addChild(element);
        parent = element;
        return true;
    case kInTemplates:
        if (kind < kSkinRow || kind >= kSkinKindCount || !parent_)
            return false;
        parent_->addChild(element);
        parent = element;
        return true;
    default:
        return false;
    }
}

bool UIDescriptionParser::startElement(const char* name, const CmArray& attributes, bool isEmpty, void* context)
{
    if (skipping_)
        return skipContent(isEmpty, context);
    const FXmlAttributeList list(attributes);
    UIElement* element = createSkinElement(name, list);
    if (!element)
        return skipContent(isEmpty, context);
    if (!element->isValid()) {
        delete element;
        setStatus(kMissingAttributes);
        return false;
    }
    const int32_t savedState = state_;
    UIElement* const savedParent = parent_;
    int32_t state = state_;
    UIElement* parent = nullptr;
    bool dropped = false;
    if (!place(element, state, parent, dropped)) {
        delete element;
        setStatus(kUnexpectedTag);
        return false;
    }
    if (dropped)
        delete element;
    bool ok = true;
    if (!isEmpty) {
        if (state != kTop && !(state & mask_)) {
            ok = skipContent(false, context);
        } else if (state == kInTemplates && !parent) {
            ok = skipContent(false, context); // a template dropped by the mask
        } else {
            state_ = state;
            parent_ = parent;
            ok = parse(context);
        }
    }
    state_ = savedState;
    parent_ = savedParent;
    return ok;
}

bool UIDescriptionParser::endElement(const char*, void*)
{
    if (state_ == kInScheme && description_ && description_->hasSchemeEntries())
        description_->applySchemeSection();
    return true;
}

} // namespace lumetra
