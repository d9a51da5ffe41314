#pragma once
// Reads the XML text of a skin description into a new UIDescription: each start tag makes
// the element of its tag, which is checked and hung into the section where its kind
// belongs; tags without a class are passed over with their content.

#include "persistence/xml/FXmlReader.h"

namespace lumetra {

class FStream;
class UIDescription;
class UIElement;

class UIDescriptionParser : public FXmlReader {
public:
    enum SectionMask : int32_t { kHeader = 0x1, kResources = 0x2, kScheme = 0x4, kTemplates = 0x8, kAll = 0xF };

    // Over a stream, read through the reader's buffer.
    explicit UIDescriptionParser(FStream* stream);
    // Over a text in memory.
    UIDescriptionParser(const char* text, int32_t length);
    ~UIDescriptionParser() override;

    void setSectionMask(int32_t mask) { mask_ = mask; }
    int32_t getSectionMask() const { return mask_; }
    // Resolves the templates and hands the description over (one reference).
    UIDescription* takeDescription();
    // The description while parsing (still owned by the parser).
    UIDescription* getDescription() const { return description_; }

    bool startElement(const char* name, const CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;

private:
    // The element placed by the state and its kind; false for a kind the state refuses.
    bool place(UIElement* element, int32_t& newState, UIElement*& newParent, bool& dropped);
    bool skipContent(bool isEmpty, void* context);

    UIDescription* description_;
    int32_t mask_ = kAll;
    int32_t state_ = 0;
    UIElement* parent_ = nullptr;
    bool skipping_ = false;
};

} // namespace lumetra
