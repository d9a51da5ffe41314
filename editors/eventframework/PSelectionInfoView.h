#pragma once
// The info line at the top of an editor window, showing what is selected. PInfoView is
// its framed base; PSelectionInfoView chooses the content from the selection: the event
// fields of one or several events, the panel of a range selection, or a line of text.
// The content is rebuilt only when the shape of the selection changes, so that editing a
// field is not interrupted when the same event is selected again.

#include <cstdint>

#include "transport/TTimeDomain.h"
#include "ui/controls/UDecor.h"

namespace lumetra {

class CmContainer;
class MEditContextHolder;
class TTime;

class PInfoView : public UFrame {
    LUMETRA_DECLARE_CLASS(PInfoView, UFrame)
public:
    PInfoView(const URect& rect, int32_t style, const char* name);
    CmObject* clone() const override { return nullptr; }

    virtual bool setDomain(const TTimeDomain& domain);
    // The same object again without force: nothing (true). Else it is stored and the
    // selection is forgotten (false).
    virtual bool setObject(CmObject* object, const TTime& time, bool force);
    // Stores both and forgets the object (false).
    virtual bool setSelection(CmContainer* selection, MEditContextHolder* context);

    // The frame reaches one pixel past the right edge, which the window's edge hides.
    bool drawBackground(const URect& area) override;
    // The content starts 2 pixels in from the left and top and ends 1 before the right
    // edge and 2 before the bottom.
    void updateBounds() override;

    const TTimeDomain& getDomain() const { return domain_; }
    CmObject* getObject() const { return object_; }
    CmContainer* getSelection() const { return selection_; }
    MEditContextHolder* getContext() const { return context_; }

protected:
    TTimeDomain domain_;
    CmObject* object_ = nullptr;
    CmContainer* selection_ = nullptr;
    MEditContextHolder* context_ = nullptr;
};

class PSelectionInfoView : public PInfoView {
    LUMETRA_DECLARE_CLASS(PSelectionInfoView, PInfoView)
public:
    static constexpr int32_t kBackBrush = 34;
    static constexpr int32_t kTextFont = 5;
    static constexpr int32_t kTextColour = 10;
    // Several selected elements show their fields in light yellow.
    static constexpr uint32_t kSeveralColour = 0xFFFFA0;
    static constexpr int32_t kFrameStyle = 4;
    static constexpr const char* kUnknownText = "Unknown Object Selected";
    static constexpr const char* kNothingText = "No Object Selected";
    static constexpr const char* kSeveralText = "Multiple Objects Selected";

    PSelectionInfoView(const URect& rect, const char* name);
    PSelectionInfoView(const PSelectionInfoView&) = delete;
    PSelectionInfoView& operator=(const PSelectionInfoView&) = delete;
    ~PSelectionInfoView() override;

    // The event fields shown take the domain too.
    bool setDomain(const TTimeDomain& domain) override;
    // A range selection (PRangeSelection) with the time its panel adds to the range's
    // times; none shows "No Object Selected".
    bool setObject(CmObject* range, const TTime& time, bool force) override;
    bool setSelection(CmContainer* selection, MEditContextHolder* context) override;

    using PInfoView::update;
    // Passed to the content.
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;

    // The view that fills the line now: event fields, a range panel or a text.
    UView* getContent() const { return content_; }
    int32_t getShownCount() const { return shownCount_; }
    CmObject* getFirstElement() const { return firstElement_; }

private:
    void dropContent();
    void fill(UView* view);
    void showText(const char* text);
    // The fields' colour for the element count; redrawn when asked.
    void applyColours(bool redraw);

    CmObject* firstElement_ = nullptr; // not retained: compared, never used
    int32_t shownCount_ = -1;
    UView* content_ = nullptr;
};

} // namespace lumetra
