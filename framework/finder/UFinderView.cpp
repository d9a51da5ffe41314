/*
 * Lays out the search panel and drives a finder from it, either directly on the main thread or
 * through a worker thread. A press of Start reaches update, which calls prepare to switch the
 * buttons and apply the filter's options, runs the search, and has finish undo the switch. For a
 * threaded search, finish waits for the message the thread posts at its end. The view holds a
 * reference to the finder, while the finder's pointer back is uncounted, so the destructor must
 * join the thread and cancel posted messages before it clears that pointer.
 */
#include "framework/finder/UFinderView.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FThread.h"
#include "framework/finder/CmObjectFilter.h"
#include "framework/finder/UFinder.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

#include <algorithm>

namespace lumetra {

// The search of a threaded finder. It only reads candidates and fills the result list;
// all it tells the main thread goes through posted messages.
class UFinderThread : public FThread {
public:
    UFinderThread(UFinderView* view, CmObjectFilter* filter) : view_(view), filter_(filter) {}
    int32_t run() override
    {
        view_->setRunning(true);
        view_->getFinder()->searchKeepingStop(filter_);
        // Posted as the last step, so the wait for the thread in the view's handler is short.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(view_, new FMessage(uint32_t(UFinder::kSearchEndedMessage)));
        return 0;
    }
    const char* getName() const override { return UFinder::kThreadName; }

private:
    UFinderView* view_;
    CmObjectFilter* filter_;
};

namespace {

constexpr uint16_t kFollowAll = 0xF00;
constexpr uint16_t kTopRight = 0x400;
constexpr uint16_t kOptionsMode = 0x700;
constexpr uint16_t kBottomStrip = 0xD00;
constexpr uint32_t kChooserStyle = 8193;

} // namespace

int32_t finderMetric(int32_t n)
{
    // Without a current scheme the metrics come from a default-built one, so the layout still gets
    // its sizes.
    if (UScheme* scheme = UScheme::getCurrentScheme())
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

UFinderView::UFinderView(const URect& frame, UFinder* finder, int32_t openFlags) : UView(frame, nullptr), finder_(finder)
{
    finder_->retain();
    finder_->setView(this);
    setSizeMode(kFollowAll);
    const int32_t m0 = finderMetric(SchemeMetric::kMargin), m1 = finderMetric(SchemeMetric::kButtonHeight),
                  m2 = finderMetric(SchemeMetric::kButtonWidth), m3 = finderMetric(SchemeMetric::kDataFieldHeight);

    const int32_t filters = finder_->countFilters();
    // A chooser exists only for two or more filters. Elsewhere a null chooserValue_ stands for
    // filter 0.
    if (filters > 1)
        chooserValue_ = new UStringListValue();
    URect needed;
    bool anyOptions = false;
    for (int32_t i = 0; i < filters; ++i) {
        CmObjectFilter* filter = finder_->getFilter(i);
        UView* options = filter->createOptionsView();
        if (options) {
            const URect at = options->getFrame();
            options->setFrame(URect(m0, m0, m0 + at.getWidth(), m0 + at.getHeight()), false);
            options->setSizeMode(kOptionsMode);
            // The pages share the top left corner (m0, m0), so the joined rectangle has the
            // largest width and the largest height among them: pages of 200 by 80 and 150 by 120
            // need 200 by 120.
            if (anyOptions)
                needed.join(options->getFrame());
            else
                needed = options->getFrame();
            anyOptions = true;
        }
        // A filter without options adds a null entry, which keeps the page indexes equal to the
        // filter indexes.
        optionViews_.push_back(options);
        if (chooserValue_)
            chooserValue_->appendString(filter->getTitle());
    }

    URect area(m0, m0, getWidth() - m0, getHeight() - m0);
    int32_t columnTop = area.top;
    const int32_t columnLeft = area.right - m2;
    if (chooserValue_) {
        chooser_ = new UOptionMenu(URect(columnLeft, columnTop, area.right, columnTop + m3), kChooserStyle,
                                   chooserValue_, "", 0);
        chooser_->setOwner(this, kChooserTag);
        chooser_->setSizeMode(kTopRight);
        addChild(chooser_);
        columnTop += m3 + m0;
    }
    start_ = new UTextButton(URect(columnLeft, columnTop, area.right, columnTop + m1), 0, nullptr, "Start");
    start_->setOwner(this, kStartTag);
    start_->setSizeMode(kTopRight);
    addChild(start_);
    columnTop += m1 + m0;
    stop_ = new UTextButton(URect(columnLeft, columnTop, area.right, columnTop + m1), 0, nullptr, "Stop");
    stop_->setOwner(this, kStopTag);
    stop_->setSizeMode(kTopRight);
    stop_->setEnabled(false);
    addChild(stop_);
    const int32_t stopBottom = columnTop + m1;

    // The option frame takes the space left of the button column and ends level with the bottom of
    // Stop.
    URect optionRect(area.left, area.top, columnLeft - m0, stopBottom);
    if (anyOptions) {
        // The growth is the pages' size plus a margin on both sides, less what the frame has. With
        // a margin of 8, a page 300 wide and a frame of 280, the view grows by 300 + 16 - 280 =
        // 36. A negative result means there is room, and std::max keeps that direction unchanged.
        const int32_t growX = needed.getWidth() + 2 * m0 - optionRect.getWidth();
        const int32_t growY = needed.getHeight() + 2 * m0 - optionRect.getHeight();
        if (growX > 0 || growY > 0) {
            // The whole view grows; the chooser and the buttons, attached to the top right,
            // move with it as it does.
            const URect old = getFrame();
            UView::setFrame(URect(old.left, old.top, old.right + std::max(growX, 0), old.bottom + std::max(growY, 0)),
                            false);
            // The table and the status line are placed from area, so it has to be taken again from
            // the new size.
            area = URect(m0, m0, getWidth() - m0, getHeight() - m0);
            optionRect.bottom += std::max(growY, 0);
            optionRect.right += std::max(growX, 0);
        }
    }
    optionFrame_ = new UFrame(optionRect, 2, nullptr);
    optionFrame_->setSizeMode(kOptionsMode);
    addChild(optionFrame_);
    // Just the first filter's page goes into the frame; the others wait in optionViews_ until
    // showOptions picks them.
    if (!optionViews_.empty() && optionViews_[0]) {
        optionFrame_->addChild(optionViews_[0]);
        shown_ = 0;
    }

    const bool statusLine = openFlags & UFinder::kOpenStatusLine;
    if (UFinderDef* definition = finder_->createMatrixDef()) {
        UColumnList* columns = finder_->createColumns();
        int32_t style = kTableStyle;
        if (openFlags & UFinder::kOpenDraggable)
            style |= 0x10000;
        if (openFlags & UFinder::kOpenStyle80000)
            style |= 0x80000;
        if (openFlags & UFinder::kOpenNoStyle2000)
            style &= ~0x2000;
        if (columns)
            style |= 8;
        // The status line takes one field height off the bottom of the table.
        const int32_t bottom = statusLine ? area.bottom - m3 : area.bottom;
        table_ = new UMatrixView(URect(area.left, optionRect.bottom + m0, area.right, bottom), style, definition, columns,
                                 16);
        table_->setSizeMode(kFollowAll);
        addChild(table_);
    }
    if (statusLine) {
        status_ = new ULabel(URect(area.left, area.bottom - m3 + m0, area.right, area.bottom + m0), "", 1, 0);
        status_->setSizeMode(kBottomStrip);
        addChild(status_);
        auto* line = new USeparator(URect(area.left, area.bottom - m3 + m0 - 2, area.right, area.bottom - m3 + m0));
        line->setSizeMode(kBottomStrip);
        addChild(line);
    }
    if (openFlags & UFinder::kOpenStart) {
        if (FMessenger* messenger = FMessenger::getMessenger()) {
            // Posting puts the start off until the message is handled, so the search doesn't run
            // inside the constructor.
            messenger->post(this, new FMessage(uint32_t(UFinder::kStartMessage)));
            messenger->skipNextDispatch();
        }
    }
}

UFinderView::~UFinderView()
{
    // The thread uses the view, the finder and the filter and posts messages, so it must have
    // ended before anything else is taken apart. Messages cancelled earlier could be followed by
    // new ones.
    stopAndJoin();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (finder_) {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->cancelPosted(finder_, nullptr);
        // A cancelled results message can no longer release the dropped copies, so that is done
        // here.
        finder_->releaseDropped();
        finder_->setView(nullptr);
        finder_->release();
    }
    // The shown page belongs to the option frame as its child. The remaining pages belong to the
    // list and are released here; releasing the shown one too would free it twice.
    for (size_t i = 0; i < optionViews_.size(); ++i)
        if (optionViews_[i] && int32_t(i) != shown_)
            optionViews_[i]->release();
    if (chooserValue_)
        chooserValue_->release();
}

UView* UFinderView::getOptionsView(int32_t index) const
{
    return index >= 0 && size_t(index) < optionViews_.size() ? optionViews_[size_t(index)] : nullptr;
}

CmObjectFilter* UFinderView::getChosenFilter() const
{
    return finder_ ? finder_->getFilter(chooserValue_ ? chooserValue_->getValue() : 0) : nullptr;
}

void UFinderView::setRunning(bool on)
{
    if (on)
        running_.fetch_or(1, std::memory_order_acq_rel);
    else
        running_.fetch_and(int16_t(~1), std::memory_order_acq_rel);
}

bool UFinderView::isStartEnabled() const { return start_ && start_->isEnabled(); }

void UFinderView::showResultCount()
{
    if (table_)
        table_->setRowCount(finder_->countResults());
}

void UFinderView::pressStart()
{
    // A value of 1 is what update takes as a press, so a start by message follows the same path as
    // the button.
    if (start_ && start_->getValue())
        start_->getValue()->changeValue(1);
}

void UFinderView::stopAndJoin()
{
    if (!thread_)
        return;
    // The request comes before the wait, which would otherwise last until the candidates run out.
    // The search sees it after the candidate in hand.
    finder_->requestStop();
    thread_->waitForExit();
    delete thread_;
    thread_ = nullptr;
}

bool UFinderView::prepare()
{
    // Without a filter the buttons stay as they are, and the caller must not go on to search or
    // finish.
    CmObjectFilter* filter = getChosenFilter();
    if (!filter)
        return false;
    start_->setEnabled(false);
    stop_->setEnabled(true);
    // The options are read on the main thread before the search begins, so a search thread starts
    // with them already applied. The page may be null.
    filter->applyOptions(getOptionsView(chooserValue_ ? chooserValue_->getValue() : 0), false);
    return true;
}

void UFinderView::finish()
{
    if (CmObjectFilter* filter = getChosenFilter())
        filter->applyOptions(getOptionsView(chooserValue_ ? chooserValue_->getValue() : 0), true);
    start_->setEnabled(true);
    stop_->setEnabled(false);
}

void UFinderView::showOptions(int32_t index)
{
    if (shown_ >= 0 && optionViews_[size_t(shown_)]) {
        // The frame's child goes back to the list, which owns it again.
        optionFrame_->removeChild(optionViews_[size_t(shown_)]);
    }
    // This stays at -1 when the new filter has no page, and the destructor then releases all the
    // pages itself.
    shown_ = -1;
    UView* options = getOptionsView(index);
    if (!options)
        return;
    const int32_t m0 = finderMetric(SchemeMetric::kMargin);
    // The page is fitted to the frame's present size, which may have changed since the page was
    // last shown: a frame 300 wide with a margin of 8 gives it 8 to 292.
    options->setFrame(URect(m0, m0, optionFrame_->getWidth() - m0, optionFrame_->getHeight() - m0), false);
    optionFrame_->addChild(options);
    shown_ = index;
}

void UFinderView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // A value that is being destroyed goes to the base class before its tag is looked at.
    if (!value || hint == UValue::kHintDestroyed) {
        UView::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kStartTag:
        // Zero is the reset made just below, not a press.
        if (value->getValue() == 0)
            return;
        value->setValue(0);
        if (!finder_->isThreaded()) {
            if (prepare()) {
                // This returns only when the search is over. Events handled meanwhile come in
                // through the finder's resultsChanged, with Start disabled by prepare.
                finder_->search(getChosenFilter());
                finish();
            }
        } else if (!isRunning() && !thread_ && prepare()) {
            // Here no search is running, no earlier thread is waiting to be joined, and prepare
            // has succeeded. It is tested last because it already switches the buttons.
            finder_->clearStopRequest();
            setRunning(true);
            thread_ = new UFinderThread(this, getChosenFilter());
            // A thread that didn't start posts no end message, so the running mark and the buttons
            // are put back here.
            if (!thread_->start(nullptr, UFinder::kThreadName)) {
                delete thread_;
                thread_ = nullptr;
                setRunning(false);
                finish();
            }
        }
        return;
    case kStopTag:
        // This only raises the flag. The buttons change back in finish, once the search has really
        // ended.
        finder_->requestStop();
        return;
    case kChooserTag:
        showOptions(value->getValue());
        return;
    default: UView::update(sender, hint);
    }
}

bool UFinderView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    switch (message->getID()) {
    case UFinder::kStartMessage: pressStart(); return true;
    case UFinder::kResultsChangedMessage:
        showResultCount();
        finder_->releaseDropped();
        return true;
    case UFinder::kSearchEndedMessage:
        // The thread may still be returning from run when its message arrives, so it is joined
        // before it is deleted. A null thread_ lets the next Start through.
        if (thread_) {
            thread_->waitForExit();
            delete thread_;
            thread_ = nullptr;
        }
        finish();
        setRunning(false);
        // The last count makes the table agree with the finished list before the dropped copies
        // are released.
        showResultCount();
        finder_->releaseDropped();
        return false;
    default: return UView::handleMessage(message);
    }
}

void registerFinderViewClass()
{
    registerClass<UFinderView>(UView::classRecord(), &createDefaultInstance<UFinderView>);
}

} // namespace lumetra
