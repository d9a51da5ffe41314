/*
 * Shows a header that opens to reveal a content view below it, and draws plus and minus boxes. A
 * click on the switch arrives in update, which decides between this view and its whole rack;
 * setExpanded then resizes the frame, adds or removes the content and sets the switch to match.
 * Content given by setContent survives a collapse, while templated content is built anew for each
 * expansion. Later changes in the content's size come back through setChildFrame.
 */
#include "ui/controls/UExpandableView.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/USkinTemplates.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

USkinBitmapLookup& bitmapLookupSlot()
{
    static USkinBitmapLookup lookup = nullptr;
    return lookup;
}

constexpr uint32_t kCommandKey = 4;
constexpr uint32_t kOptionKey = 2;

} // namespace

void setSkinBitmapLookup(USkinBitmapLookup lookup) { bitmapLookupSlot() = lookup; }

UBitmap* findSkinBitmap(const char* name)
{
    // Gives null without a lookup or for a null or empty name, so callers need to test only the
    // result.
    return bitmapLookupSlot() && name && *name ? bitmapLookupSlot()(name) : nullptr;
}

// --- UExpandableView -------------------------------------------------------------------------

UExpandableView::UExpandableView(const URect& frame, int32_t style, const char* title, UBitmap* switchBitmap,
                                 UBitmap* switchIcon, const UPoint& switchPosition)
    : UView(frame, nullptr), style_(style), collapsedHeight_(frame.getHeight())
{
    if (style_ & kTitle)
        addChild(new ULabel(URect(5, 0, 40, 20), title ? title : "", 1, ULabel::kAutoSize));
    // The skin's bitmaps stand in only when both arguments are null. A switch needs the pair, so
    // passing just one gives a view without a switch.
    if (!switchBitmap && !switchIcon) {
        switchBitmap = findSkinBitmap("bmExpandBitmap");
        switchIcon = findSkinBitmap("bmExpandIcon");
    }
    if (switchBitmap && switchIcon) {
        // The position (-1, -1) asks for the default place: in a view 200 wide, a bitmap 20 wide
        // starts at x 172, 8 short of the right edge.
        UPoint at = switchPosition;
        if (at.x == -1 && at.y == -1)
            // From the header's own right edge: the frame's left edge lies in the parent's
            // coordinates and would push the switch out of a view that is not at 0.
            at = UPoint(frame.getWidth() - switchBitmap->getWidth() - 8, 0);
        const URect rect(at.x, at.y, at.x + switchBitmap->getWidth(), at.y + switchBitmap->getHeight());
        expandSwitch_ = new UIconSwitch(rect, switchBitmap, switchIcon, USwitchBase::kToggle);
        expandSwitch_->setOwner(this, kSwitchTag);
        addChild(expandSwitch_);
    }
    backBitmap_ = findSkinBitmap("bmExpandViewBack");
    backRepeatBitmap_ = findSkinBitmap("bmExpandViewBackR");
}

UExpandableView::~UExpandableView()
{
    // Content that is still a child is left to the base class; only detached content, whose
    // reference this view holds, is released here.
    if (content_ && content_->getParent() != this)
        content_->release();
    content_ = nullptr;
    if (client_)
        client_->release();
    client_ = nullptr;
    // The switch's value must not call back into a view that is going.
    if (expandSwitch_)
        expandSwitch_->setOwner(nullptr, 0);
}

void UExpandableView::setContentTemplate(const char* name, UDescriptionClient* client)
{
    // Takes effect once: after a name or a client has been set, further calls are ignored.
    if (!contentTemplate_.isEmpty() || client_)
        return;
    contentTemplate_ = name ? name : "";
    client_ = client;
    if (client_)
        client_->retain();
    templated_ = true;
}

bool UExpandableView::setContent(UView* content)
{
    // Refused while expanded, because the old content is then a child of this view. On success the
    // view takes over the caller's reference; on false the caller keeps it.
    if (expanded_ || templated_ || !content)
        return false;
    if (content_)
        content_->release();
    content_ = content;
    return true;
}

void UExpandableView::placeSelf(const URect& frame)
{
    // Going through the parent lets it react. An expandable view that is the content of another
    // one makes the outer view grow too, through its setChildFrame.
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

bool UExpandableView::setExpanded(bool expand)
{
    if (expand == expanded_)
        return true;
    if (expand) {
        if (templated_ && !content_)
            content_ = createSkinTemplateView(contentTemplate_.text(), client_);
        if (!content_)
            return false;
        URect own = getFrame();
        // A header 20 high at top 50 with content 100 high gives a bottom of 170. The content is
        // then placed at y 20, and its width is read only after placeSelf, since the parent may
        // have changed it.
        own.bottom = own.top + collapsedHeight_ + content_->getFrame().getHeight();
        placeSelf(own);
        URect inside = content_->getFrame();
        inside.moveTo(UPoint(0, collapsedHeight_));
        inside.right = inside.left + getWidth();
        content_->setFrame(inside, true);
        // Expanded before the content joins, so that its own sizing reaches setChildFrame.
        expanded_ = true;
        if (!addChild(content_)) {
            expanded_ = false;
            // Undoing a failed add drops templated content, which can be built again, but keeps
            // content from setContent for another try.
            if (templated_) {
                content_->release();
                content_ = nullptr;
            }
            own.bottom = own.top + collapsedHeight_;
            placeSelf(own);
            return false;
        }
    } else {
        if (!content_)
            return false;
        // The steps below count on removeChild leaving this view its reference: templated content
        // is released, other content waits for the next expansion.
        removeChild(content_);
        expanded_ = false;
        if (templated_) {
            // Sent while the detached content still exists, so that the client can let go of
            // pointers into it before the release.
            if (client_) {
                FMessage message("Reset State");
                message.setObject("Parent", this, 0);
                client_->handleMessage(&message);
            }
            content_->release();
            content_ = nullptr;
        }
        URect own = getFrame();
        own.bottom = own.top + collapsedHeight_;
        placeSelf(own);
    }
    invalidateAll();
    // Keeps the switch in step when the change came from code rather than from a click.
    if (expandSwitch_)
        expandSwitch_->setIntValue(expanded_ ? 1 : 0);
    return true;
}

void UExpandableView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getTag() != kSwitchTag) {
        UView::update(sender, hint);
        return;
    }
    const bool on = value->getValue() > 0;
    // Modifier keys matter only in a rack. Command changes this view alone and wins over Option,
    // which applies to all. With neither, opening goes through expandOnly, while closing affects
    // just this view.
    auto* rack = getParent() && getParent()->isTypeOf("URackView") ? static_cast<URackView*>(getParent()) : nullptr;
    if (rack) {
        UController* controller = UController::getController();
        const uint32_t modifiers = controller ? controller->getModifiers() : 0;
        if (modifiers & kCommandKey)
            setExpanded(on);
        else if (modifiers & kOptionKey)
            rack->expandAll(on);
        else if (on)
            rack->expandOnly(this, true);
        else
            setExpanded(false);
    } else {
        setExpanded(on);
    }
    // A failed change leaves the switch where the view is, in a rack as outside one.
    if ((value->getValue() > 0) != expanded_)
        value->setValue(expanded_ ? value->getMax() : value->getMin());
}

void UExpandableView::draw(const URect& area)
{
    {
        // The inner scope destroys this port before the base class draws.
        UDrawPort port(this);
        const URect all(0, 0, getWidth(), getHeight());
        if (backBitmap_ && backRepeatBitmap_) {
            port.drawBitmapAt(backBitmap_, UPoint(0, 0), 4);
            // The first bitmap is drawn once and the second fills the rest: at 24 high in a view
            // of 120, tiling covers 24 to 120.
            if (all.bottom > backBitmap_->getHeight())
                UBitmap::drawBitmapTiledDown(&port, backRepeatBitmap_,
                                             URect(0, backBitmap_->getHeight(), all.right, all.bottom), area);
        }
        port.setPen(UPen(int(UColor::kBlack)));
        port.frameRect(all);
    }
    UView::draw(area);
}

bool UExpandableView::addChild(UView* child)
{
    if (!UView::addChild(child))
        return false;
    // Content joins after the switch and could otherwise cover it.
    if (expandSwitch_ && child != expandSwitch_)
        bringChildToFront(expandSwitch_);
    return true;
}

bool UExpandableView::isAncestorOf(const UView* view) const
{
    if (UView::isAncestorOf(view))
        return true;
    // Collapsed content has no parent, so the base test misses it; it still counts as belonging to
    // this view.
    return content_ && !content_->getParent() && view && (view == content_ || content_->isAncestorOf(view));
}

void UExpandableView::setChildFrame(UView* child, const URect& frame, bool invalidate)
{
    UView::setChildFrame(child, frame, invalidate);
    if (child != content_ || !expanded_ || child->getParent() != this)
        return;
    URect own = getFrame();
    own.bottom = own.top + collapsedHeight_ + content_->getFrame().getHeight();
    // Placing only on a real difference ends the recursion if the new frame leads back to
    // setChildFrame. Content growing from 100 to 140 under a header of 20 takes the view from 120
    // to 160.
    if (own != getFrame())
        placeSelf(own);
}

// --- UExpansionBox ---------------------------------------------------------------------------

namespace {
int16_t expansionBoxMode(int32_t style)
{
    // A box with a fixed sign has no second state to show, so it works as a push switch instead of
    // a toggle.
    const bool push = (style & (UExpansionBox::kAlwaysMinus | UExpansionBox::kAlwaysPlus)) != 0;
    return int16_t(USwitchBase::kActOnPress | (push ? USwitchBase::kPush : USwitchBase::kToggle));
}
} // namespace

UExpansionBox::UExpansionBox(const URect& frame, UValue* value, int32_t style)
    : USwitchBase(frame, value, nullptr, expansionBoxMode(style)), style_(style)
{
}

UExpansionBox::~UExpansionBox() = default;

bool UExpansionBox::showsMinus() const
{
    // The fixed plus wins if both style bits are set. Otherwise a value above its minimum shows a
    // minus, and a box without a value shows a plus.
    if (style_ & kAlwaysPlus)
        return false;
    if (style_ & kAlwaysMinus)
        return true;
    UValue* value = getValue();
    return value && value->getValue() > value->getMin();
}

void drawExpansionGlyph(UDrawDevice& port, UScheme* scheme, const URect& box, bool minus, bool opaque,
                        const UColor& background, const UColor& pen)
{
    if (opaque) {
        port.setBrush(UBrush(background));
        port.fillRect(box);
        port.setPen(UPen(pen));
        port.frameRect(box);
    } else if (scheme) {
        draw3DFrame(scheme, &port, box, true);
    }
    // Half the width serves both directions, so the box must be square. At 9 wide, half is 4 and
    // both strokes run from 2 to 6.
    const int32_t half = (box.right - box.left) / 2;
    port.setPen(UPen(pen));
    port.moveTo(UPoint(box.left + 2, box.top + half));
    port.lineTo(UPoint(box.right - 3, box.top + half));
    if (!minus) {
        port.moveTo(UPoint(box.left + half, box.top + 2));
        port.lineTo(UPoint(box.left + half, box.bottom - 3));
    }
}

void UExpansionBox::draw(const URect& area)
{
    UDrawPort port(this);
    URect box(0, 0, kBoxSize, kBoxSize);
    box.center(URect(0, 0, getWidth(), getHeight()));
    drawExpansionGlyph(port, &controlScheme(*this), box, showsMinus(), (style_ & kOpaque) != 0, backgroundColor_, penColor_);
    UView::draw(area);
}

bool UExpansionBox::update(const URect& area)
{
    // An opaque box no wider than its glyph leaves nothing behind it to repaint, so the ordinary
    // update is enough.
    if (!(style_ & kTransparent) && getWidth() <= kBoxSize)
        return USwitchBase::update(area);
    if (!isShown())
        return USwitchBase::update(area);
    // What lies behind a transparent or wider box is painted first.
    invalidate(area);
    // The repaint happens at once unless the window defers updates; then the invalidated area
    // waits.
    if (UWindow* window = getWindow())
        if (!window->isUpdateDeferred())
            window->handleUpdateEvent();
    return true;
}

void registerExpandableViewClasses()
{
    registerClass<UExpandableView>(UView::classRecord(), &createDefaultInstance<UExpandableView>);
}

} // namespace lumetra
