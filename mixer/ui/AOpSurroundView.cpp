/*
 * Shows a surround field with a draggable dot and passes the position on to the channel's panner.
 * The joystick pad writes to two values, the view listens to both as a dependent, and a change of
 * either pushes the pair to the panner as normalised parameters. The panner is looked up anew for
 * each push, so it may appear or vanish while the view exists.
 */
#include "mixer/ui/AOpSurroundView.h"

#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AOperator.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "ui/controls/UJoyPad.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {
AOpSurroundView::BitmapSource gBitmapSource = nullptr;

UBitmap* skinBitmap(const char* name) { return gBitmapSource ? gBitmapSource(name) : nullptr; }
} // namespace

void AOpSurroundView::setBitmapSource(BitmapSource source) { gBitmapSource = source; }

AOpSurroundView::AOpSurroundView(const URect& frame, AMixerChannel* channel, bool small, UValue* x, UValue* y)
    : UImage(frame, skinBitmap(small ? "bmSurroundSmall" : "bmSurround")), channel_(channel), small_(small)
{
    if (AOperator* op = findPanner())
        setName(op->getName().text());
    // A value created here is owned and released in forget(), while one passed in is merely
    // listened to.
    x_ = x ? x : new UIntValue(0, kValueMax);
    ownsX_ = x == nullptr;
    y_ = y ? y : new UIntValue(0, kValueMax);
    ownsY_ = y == nullptr;
    x_->addDependent(this);
    y_->addDependent(this);
    pushValues();
    const int32_t inset = small ? kSmallInset : kInset;
    URect padFrame(0, 0, getWidth(), getHeight());
    if (UBitmap* field = getBitmap())
        padFrame = URect(0, 0, field->getWidth(), field->getHeight());
    padFrame.inset(inset, inset);
    pad_ = new UBitmapJoyPad(padFrame, x_, y_, skinBitmap(small ? "bmSmallDot" : "bmSurroundDot"), getBitmap(),
                             UPoint(inset, inset));
    // The reset point is the middle of x and the zero end of y. With the view's own values that is
    // 32767 / 2 = 16383 and 0.
    pad_->setResetPoint((x_->getMax() - x_->getMin()) / 2, 0);
    addChild(pad_);
    pushValues();
}

AOpSurroundView::~AOpSurroundView()
{
    forget(x_, ownsX_);
    forget(y_, ownsY_);
}

// Takes both members by reference and clears them, so a second call for the same value does
// nothing.
void AOpSurroundView::forget(UValue*& value, bool& owned)
{
    if (!value)
        return;
    value->removeDependent(this);
    if (owned)
        value->release();
    value = nullptr;
    owned = false;
}

AOperator* AOpSurroundView::findPanner() const
{
    return channel_ ? AOpXYZ::instance().findInstanceForChannel(channel_) : nullptr;
}

void AOpSurroundView::pushValues()
{
    AOperator* op = findPanner();
    if (!op || !x_ || !y_)
        return;
    op->setParameter(0, x_->getNormalized());
    op->setParameter(1, y_->getNormalized());
}

void AOpSurroundView::update(CmObject* sender, int32_t hint)
{
    UImage::update(sender, hint);
    if (!sender || (sender != x_ && sender != y_))
        return;
    if (hint == UValue::kHintDestroyed) {
        // The value goes away: its last reference is not ours to give back.
        if (sender == x_) {
            // Clearing the flag first makes forget() skip the release and just end the dependency.
            ownsX_ = false;
            forget(x_, ownsX_);
        } else {
            ownsY_ = false;
            forget(y_, ownsY_);
        }
        return;
    }
    pushValues();
}

bool AOpSurroundView::onMouseDown(const UPoint& where)
{
    UController* controller = UController::getController();
    if (small_ && controller && controller->isDoubleClick()) {
        openPannerWindow();
        return true;
    }
    return UImage::onMouseDown(where);
}

bool AOpSurroundView::openPannerWindow()
{
    AOperator* op = findPanner();
    if (!op)
        return false;
    const UController* controller = UController::getController();
    // Holding the option key opens a document window instead of a floating panel.
    const bool option = controller && (controller->getLastModifiers() & UKeyCode::kOption) != 0;
    return openPannerEditor(channel_, op, x_, y_, option ? UBaseView::kDocumentWindow : UBaseView::kFloatingPanel) !=
           nullptr;
}

void registerSurroundViewClasses() { registerClass<AOpSurroundView>(UImage::classRecord(), &createDefaultInstance<AOpSurroundView>); }

} // namespace lumetra
