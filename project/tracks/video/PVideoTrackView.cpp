/*
 * Draws a row of video thumbnails in each event and redraws the parts where a frame has arrived.
 * VideoThumbnails turns an event and its area into equal cells, and both drawContent() and
 * prefetch() walk those cells to ask the shared cache for frames. A frame that is not ready leaves
 * a plain box and makes the image a dependent of the clip, whose change notice then invalidates
 * the strip around the new frame. Moving or resizing the view prefetches under a fresh client id.
 * The remaining code supplies the view factories and the preference that turns thumbnails on or
 * off.
 */
#include "project/tracks/video/PVideoTrackView.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoTrackEvent.h"
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/VideoFile.h"
#include "devices/core/PPanelMaker.h"
#include "devices/core/PStudio.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/WordArray.h"
#include "project/tracks/video/VideoCache.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// One switch shared by all the views. Change it through setShowThumbnails(), which also clears the
// cache and redraws; a bare assignment does neither.
bool gShowThumbnails = true;
// Thumbnails sit this far inside the event's content on the left and the right.
constexpr int32_t kThumbnailInset = 2;
// The time of a cell is read this far left of its edge.
constexpr int32_t kFrameProbe = 2;
constexpr int32_t kEventMargin = 2;
// A changed frame redraws this many view heights around it: the cells that show it.
constexpr int32_t kInvalidationHeights = 2;
constexpr int32_t kEventArrayCapacity = 100;

// Releases the iterator on every way out of a scope, early returns included. A null accessor is
// allowed. Copying is deleted because two holders would release the same reference twice.
struct AccessorHold {
    explicit AccessorHold(MAccessor* accessor) : accessor(accessor) {}
    ~AccessorHold()
    {
        if (accessor)
            accessor->release();
    }
    AccessorHold(const AccessorHold&) = delete;
    AccessorHold& operator=(const AccessorHold&) = delete;
    MAccessor* accessor;
};

// Without a time scale the result is 0, which a caller cannot tell from a real pixel 0.
int32_t xOf(const PTimeView& view, double seconds)
{
    int32_t x = 0;
    if (PTimeScale* scale = view.getTimeScale())
        scale->timeToPixel(TTime(gSecondsDomain, seconds), x);
    return x;
}

// Unlike xOf(), this reports failure, and then leaves seconds as it was.
bool secondsAt(const PTimeView& view, int32_t x, double& seconds)
{
    PTimeScale* scale = view.getTimeScale();
    TTime time;
    if (!scale || !scale->pixelToTime(x, time))
        return false;
    seconds = time.convertInto(gSecondsDomain);
    return true;
}

bool controllerBusy(const PTimeView& view)
{
    PTimeEditController* controller = view.getTimeEditController();
    return controller && controller->isZooming();
}

bool redrawPending(const PTimeView& view)
{
    PTimeEditController* controller = view.getTimeEditController();
    return controller && controller->isRedrawPending();
}

} // namespace

// --- Thumbnail geometry ----------------------------------------------------------------

bool VideoThumbnails::layOut(MVideoEvent* event, MEditContext* context, const URect& area)
{
    // Fields are filled in as the checks pass, so after a false result they may be half set and
    // must not be used. The file pointer is borrowed from the clip without a reference of its own.
    PVideoClip* clip = event ? event->getClip() : nullptr;
    file = clip ? clip->getVideoFile() : nullptr;
    if (!file || !context)
        return false;
    VideoRect frame;
    clip->getFrameSize(frame);
    if (frame.getWidth() <= 0 || frame.getHeight() <= 0)
        return false;
    const int32_t height = area.getHeight();
    // The cell takes the full height and keeps the frame's proportions: a height of 60 and a 1920
    // x 1080 frame give 60 * 1920 / 1080 = 106, rounded down. The product is formed in 64 bits so
    // that large sizes do not overflow.
    cellWidth = int32_t(int64_t(height) * frame.getWidth() / frame.getHeight());
    // A narrow frame in a very low area can round down to 0. The loops over the cells step by this
    // width and would never end.
    if (cellWidth <= 0)
        return false;
    first = URect(area.left, area.top, area.left + cellWidth, area.bottom);
    // Leaves one pixel free on each side, matching the inset in drawContent(), so a 106 x 60 cell
    // asks for a 104 x 58 picture and draws it unscaled.
    imageSize = UPoint(cellWidth - 2, height - 2);
    contentStart = context->eventContentStartToGlobal(event);
    frameRate = clip->getFrameRate();
    present = clip->getFileStatus() == PMediaDescriptor::kStatusPresent;
    return true;
}

int32_t VideoThumbnails::frameOf(const PTimeView& view, int32_t cellLeft) const
{
    double seconds = 0.0;
    if (!secondsAt(view, cellLeft - kFrameProbe, seconds))
        return 0;
    // With content starting at 10 s, 25 frames a second and a probe at 12.5 s, this is 62.5, cut
    // to frame 62. The probe of the first cell can lie before the content, which gives a negative
    // number.
    const double frame = std::trunc((seconds - contentStart) * frameRate);
    // A cell at the content's end can fall on the frame count, which the movie does not have
    // (it would stay a grey box): it shows the last frame.
    const double last = file && file->getFrameCount() > 0 ? double(file->getFrameCount() - 1) : double(INT32_MAX);
    // The limit is applied while the number is still a double, so a far position cannot overflow
    // the conversion. With a file of 60 frames, frame 62 becomes 59; without a known count the
    // limit is the largest int32_t.
    return frame < 0.0 ? 0 : int32_t(std::min(frame, last));
}

// --- The event image --------------------------------------------------------------------

PVideoEventImage::PVideoEventImage(MTimeView* viewer) : MEventImage(viewer)
{
    // The id marks this image's requests in the shared cache, so they can be withdrawn without
    // touching those of other views.
    clientId_ = VideoCache::instance().newClientId();
}

PVideoEventImage::~PVideoEventImage()
{
    // Undoes awaitFrames(): one dependency and one reference for each entry. The dependency goes
    // first, because the release may destroy the clip.
    for (PVideoClip* clip : awaited_) {
        clip->removeDependent(this);
        clip->release();
    }
    if (VideoCache* cache = VideoCache::getInstance(); cache && clientId_)
        cache->removeClientId(clientId_);
}

void PVideoEventImage::drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& contentRect,
                                   const URect& drawRect, const URect&)
{
    MTimeView* viewer = getViewer();
    if (!viewer)
        return;
    URect area = contentRect;
    area.left += kThumbnailInset;
    area.right -= kThumbnailInset;
    if (controllerBusy(*viewer)) {
        // The controller cannot be null here, since controllerBusy() is true only when there is
        // one. The bit records that content was skipped during the zoom and still has to be drawn.
        viewer->getTimeEditController()->setStateBits(PTimeEditController::kRedrawAfterZoom, true);
        return;
    }
    URect saved;
    port.getClipRect(saved);
    // Drawing is held to the part of the thumbnail area that needs it. The port's old clip is put
    // back at the end, so a return added between here and there would leave the port clipped.
    URect clip = area;
    clip.intersect(drawRect);
    port.setClipRect(clip);
    port.setPenColor(kLineColour);

    VideoThumbnails cells;
    auto* video = dynamic_cast<MVideoEvent*>(event);
    if (cells.layOut(video, context, area)) {
        UFont saveFont = port.getFont();
        UFont font = viewer->getScheme() ? viewer->getScheme()->getFont(2) : saveFont;
        font.setColor(UColor(kTextColour));
        port.setFont(font);
        VideoCache* cache = &VideoCache::instance();
        // When this is false the cells are drawn as plain boxes, with no request to the cache and
        // no wait on the clip.
        const bool ask = gShowThumbnails && cells.present && !event->isMuted();
        const URect source(0, 0, cells.imageSize.x, cells.imageSize.y);
        // Cells are counted from the event's start and not from the redraw area, so they keep
        // their places when only a part is redrawn.
        for (URect cell = cells.first; cell.left <= clip.right + kCellSlack;
             cell.offset(cells.cellWidth, 0)) {
            // With the first cell at 2 and a width of 106, a draw area starting at 500 skips four
            // cells and begins with the one from 426 to 532.
            if (cell.right < drawRect.left)
                continue;
            port.setPenColor(kCellColour);
            port.moveTo(UPoint(cell.left, cell.top));
            port.lineTo(UPoint(cell.left, cell.bottom - 1));
            port.moveTo(UPoint(cell.right - 1, cell.top));
            port.lineTo(UPoint(cell.right - 1, cell.bottom - 1));
            URect picture = cell;
            picture.inset(1, 1);
            UBitmap* image = ask ? cache->getImage(clientId_, cells.frameOf(*viewer, cell.left), cells.file,
                                                   cells.imageSize)
                                 : nullptr;
            if (image) {
                port.drawBitmap(image, source, picture, kTransferMode);
            } else {
                // A missing picture is waited for only if it was asked for; otherwise no frame
                // would be coming.
                if (ask)
                    awaitFrames(video->getClip());
                port.setBrushColor(kCellColour);
                port.fillRect(picture);
                port.setPenColor(kLineColour);
                port.frameRect(picture);
            }
        }
        port.setFont(saveFont);
    }
    port.setClipRect(saved);
}

void PVideoEventImage::awaitFrames(PVideoClip* clip)
{
    // Many cells may miss frames of one clip, but it is entered once, as the destructor removes a
    // single dependency for each entry.
    if (!clip || std::find(awaited_.begin(), awaited_.end(), clip) != awaited_.end())
        return;
    // The reference keeps the pointer in awaited_ valid even if the event drops the clip. Entries
    // stay until the image is destroyed.
    clip->retain();
    clip->addDependent(this);
    awaited_.push_back(clip);
}

void PVideoEventImage::update(CmObject* sender, int32_t hint)
{
    auto* clip = dynamic_cast<PVideoClip*>(sender);
    MTimeView* viewer = getViewer();
    double start = 0.0, end = 0.0;
    // The range is asked for last, so it is read only for a clip this image waits on. Everything
    // else goes to the base class.
    if (!clip || !viewer || std::find(awaited_.begin(), awaited_.end(), clip) == awaited_.end() ||
        !clip->getChangedRange(start, end)) {
        MEventImage::update(sender, hint);
        return;
    }
    // Also while the editor has a redraw pending: it may have drawn before the frame came.
    MEditContext* context = viewer->currentContext();
    if (!context)
        return;
    URect visible;
    viewer->getVisibleRect(visible);
    const int32_t height = viewer->getHeight();
    // The clip counts in its own seconds: each event that shows it places them.
    AccessorHold hold(viewer->createEventIterator(MAccessor::kRead, context));
    // Several events may show the same clip, so the search goes on after a match.
    while (MEvent* event = hold.accessor ? hold.accessor->next() : nullptr) {
        auto* video = dynamic_cast<MVideoEvent*>(event);
        if (!video || video->getClip() != clip)
            continue;
        const double content = context->eventContentStartToGlobal(video);
        // For content starting at 10 s, a changed range of 2 to 3 s and a view 60 high, the strip
        // runs from 120 pixels before 12 s to 120 pixels after 13 s.
        URect strip(xOf(*viewer, content + start) - kInvalidationHeights * height, 0,
                    xOf(*viewer, content + end) + kInvalidationHeights * height, height);
        strip.intersect(visible);
        if (!strip.isEmpty())
            viewer->invalidate(strip);
    }
}

void PVideoEventImage::prefetch()
{
    MTimeView* viewer = getViewer();
    if (!viewer || !viewer->isShown())
        return;
    VideoCache* cache = &VideoCache::instance();
    URect visible;
    // A move or resize that leaves the same part visible asks for nothing new.
    if (!viewer->getVisibleRect(visible) || visible.isEmpty() || visible == lastVisibleRect_)
        return;
    // Withdraws what was requested for the previous position. Later calls of drawContent() use the
    // new id as well.
    cache->removeClientId(clientId_);
    clientId_ = cache->newClientId();
    // Returns before lastVisibleRect_ is stored, so the next call tries again even if the visible
    // part is unchanged.
    if (redrawPending(*viewer))
        return;
    lastVisibleRect_ = visible;
    MEditContext* context = viewer->currentContext();
    double t0 = 0.0, t1 = 0.0;
    if (!context || !secondsAt(*viewer, visible.left, t0) || !secondsAt(*viewer, visible.right, t1))
        return;

    WordArray events(kEventArrayCapacity, kEventArrayCapacity);
    {
        // The inner scope releases the iterator before any frame is requested.
        AccessorHold hold(viewer->createEventIterator(MAccessor::kRead, context));
        while (MEvent* event = hold.accessor ? hold.accessor->next() : nullptr) {
            // Stopping here relies on events coming in order of their start. For a visible span of
            // 10 to 20 s, an event from 5 to 12 s is kept, one from 5 to 10 s is passed over, and
            // one starting at 21 s ends the search.
            if (context->eventStartToGlobal(event) > t1)
                break;
            if (context->eventEndToGlobal(event) > t0)
                events.add(event);
        }
    }
    const int32_t height = viewer->getHeight();
    for (int32_t i = 0; i < events.getCount(); ++i) {
        MEvent* event = events.at(i);
        URect rect(xOf(*viewer, context->eventStartToGlobal(event)), kEventMargin,
                   xOf(*viewer, context->eventEndToGlobal(event)), height - kEventMargin);
        // A very short event can start and end on the same pixel; it still gets a width of one.
        rect.right = std::max(rect.right, rect.left + 1);
        URect part = rect;
        part.intersect(visible);
        // The margin is applied a second time at top and bottom: in a view 60 high the rectangle
        // goes from 2..58 to 4..56, so cells are 52 high.
        rect.inset(kEventMargin, kEventMargin);
        VideoThumbnails cells;
        // The layout takes the whole event and not its visible part, because cells are counted
        // from the event's left edge.
        if (!cells.layOut(dynamic_cast<MVideoEvent*>(event), context, rect))
            continue;
        if (!gShowThumbnails || !cells.present)
            continue;
        // Cells left of the visible part are skipped, and the walk ends just past its right side.
        // The returned picture is ignored: the call is made for the request alone.
        for (URect cell = cells.first; cell.left <= part.right + kCellSlack; cell.offset(cells.cellWidth, 0))
            if (cell.right >= visible.left)
                cache->getImage(clientId_, cells.frameOf(*viewer, cell.left), cells.file, cells.imageSize);
    }
}

// --- The view ---------------------------------------------------------------------------

PVideoTrackView::PVideoTrackView() : PVideoTrackView(nullptr, nullptr) {}

PVideoTrackView::PVideoTrackView(MTrackEvent* track, MEditContext* context) : PTrackView(track, context)
{
    setViewerFlag(kOverlapMode, true);
    setEventImage(new PVideoEventImage(this));
}

PVideoTrackView::PVideoTrackView(const PVideoTrackView& other) : PTrackView(other)
{
    setViewerFlag(kOverlapMode, true);
    // An event image is tied to one view and one client id, so the copy makes its own instead of
    // sharing the one in other.
    setEventImage(new PVideoEventImage(this));
}

// Null if the current event image is of another class; callers have to test it.
PVideoEventImage* PVideoTrackView::getVideoImage() const { return dynamic_cast<PVideoEventImage*>(getEventImage()); }

void PVideoTrackView::update(CmObject* sender, int32_t hint)
{
    MEditContext* context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    double start = 0.0, end = 0.0;
    // Only a change of the context's own node that carries a range is narrowed to a strip; other
    // notices take the base class's path.
    if (!node || sender != node || !node->getChangedRange(start, end)) {
        PTrackView::update(sender, hint);
        return;
    }
    // The pending redraw will show this change. PVideoEventImage::update() does not skip in this
    // case, because a frame may arrive after that drawing.
    if (redrawPending(*this))
        return;
    const int32_t height = getHeight();
    // The node's range is in the context's local time and must be made global before it is turned
    // into pixels.
    const int32_t x0 = xOf(*this, context->localToGlobal(start));
    const int32_t x1 = xOf(*this, context->localToGlobal(end));
    URect strip(x0 - kInvalidationHeights * height, 0, x1 + kInvalidationHeights * height, height);
    URect visible;
    getVisibleRect(visible);
    strip.intersect(visible);
    if (!strip.isEmpty())
        PTrackView::update(strip);
}

bool PVideoTrackView::activate(bool active)
{
    const bool answer = PTrackView::activate(active);
    if (active)
        invalidateAll();
    return answer;
}

void PVideoTrackView::onMoved()
{
    // The base class goes first, so that prefetch() reads the visible rectangle after the move has
    // been handled.
    PTrackView::onMoved();
    if (PVideoEventImage* image = getVideoImage())
        image->prefetch();
}

void PVideoTrackView::onResized(const URect& oldBounds)
{
    PTrackView::onResized(oldBounds);
    if (PVideoEventImage* image = getVideoImage())
        image->prefetch();
}

CmObject* PVideoTrackView::create(CmObject* track, CmObject* context)
{
    // These checks are what make the unchecked casts below valid.
    if (!track || !track->isA("MVideoTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PVideoTrackView(static_cast<MTrackEvent*>(track), static_cast<MEditContext*>(context));
}

CmObject* PVideoTrackView::createControls(CmObject* track, CmObject*)
{
    if (!track || !track->isA("MVideoTrackEvent"))
        return nullptr;
    UView* panel = PTrackControls::createPanel(static_cast<MTrackEvent*>(track), kControlsTemplate);
    if (!panel)
        return nullptr;
    auto* controls = new PTrackControls(panel);
    UColor colour;
    // If the scheme lacks the colour, the controls keep the background they were made with.
    if (UScheme* scheme = UScheme::getCurrentScheme(); scheme && scheme->findSkinColor(kBackgroundColour, colour))
        controls->setBackgroundBrush(UBrush(colour));
    return controls;
}

CmObject* PVideoTrackView::openVideoPanel(CmObject*, CmObject*)
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return nullptr;
    // Makers are matched by name, and the first match is opened. The result is null if none has
    // that name.
    for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i)
        if (PPanelMaker* maker = studio->getPanelMaker(i); maker && std::strcmp(maker->getName().text(), kPanelName) == 0)
            return studio->openPanel(maker, true);
    return nullptr;
}

bool PVideoTrackView::isShowThumbnails() { return gShowThumbnails; }

void PVideoTrackView::setShowThumbnails(bool on)
{
    if (on == gShowThumbnails)
        return;
    gShowThumbnails = on;
    // Pictures are dropped when thumbnails go off. getInstance() may give null, and then there is
    // nothing to clear.
    if (!on)
        if (VideoCache* cache = VideoCache::getInstance())
            cache->clear();
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return;
    CmLinkedList views;
    desktop->collectViews("PVideoTrackView", views);
    std::vector<UWindow*> windows;
    std::unique_ptr<CmIterator> it(views.newIterator());
    for (CmObject* object = it->next(); object; object = it->next()) {
        auto* view = static_cast<UView*>(object);
        UWindow* window = view->getWindow();
        // Several track views can share a window, so each window is listed once. Its updates are
        // held back until all the views are invalidated, and it then repaints in one go.
        if (window && std::find(windows.begin(), windows.end(), window) == windows.end()) {
            window->setUpdateDeferred(true);
            windows.push_back(window);
        }
        view->invalidateAll();
    }
    for (UWindow* window : windows) {
        window->setUpdateDeferred(false);
        window->handleUpdateEvent();
    }
}

void PVideoTrackView::thumbnailsChanged(UValue* value, int32_t direction)
{
    if (!value)
        return;
    // The direction selects the way of the copy: nonzero takes the value into the setting, zero
    // writes the setting into the value.
    if (direction != 0)
        setShowThumbnails(value->getValue() != 0);
    else
        value->setValue(gShowThumbnails ? 1 : 0);
}

// Sets the variable directly, without clearing the cache or redrawing views.
void PVideoTrackView::resetForTesting() { gShowThumbnails = true; }

bool PVideoTrackView::startup()
{
    FComponentManager::registerViewComponent("MVideoTrackEvent", "Track View", "Video Track View",
                                             &PVideoTrackView::create);
    FComponentManager::registerViewComponent("MVideoTrackEvent", "Track Control View", "Video Track Controls",
                                             &PVideoTrackView::createControls);
    FComponentManager::registerViewComponent("MVideoEvent", "Editor Window", "Video Panel",
                                             &PVideoTrackView::openVideoPanel);
    return true;
}

bool PVideoTrackView::addPreferences()
{
    if (GPreferenceManager* manager = GPreferenceManager::getInstance()) {
        // The null entry ends the folder path.
        const char* folder[] = {tr("Event Display"), tr("Video"), nullptr};
        auto* show = new GPreferenceValue(0, tr("Show Video Thumbnails"), &PVideoTrackView::thumbnailsChanged, 0,
                                          new UValue);
        show->setKey(kPreferenceSection, kPreferenceKey);
        show->setDescription("Video");
        manager->addPreference(show, folder, nullptr);
    }
    return true;
}

void registerVideoTrackViewClasses()
{
    registerClass<PVideoTrackView>(PTrackView::classRecord(), &createDefaultInstance<PVideoTrackView>);
    registerClass<PVideoEventImage>(MEventImage::classRecord(), &createDefaultInstance<PVideoEventImage>);
    // Being static locals, the two initializers are constructed on the first call and not again on
    // later ones.
    static FInitializer start(&PVideoTrackView::startup, "PVideoTrackView");
    static FInitializer preferences(&PVideoTrackView::addPreferences, "PVideoTrackView Preferences", "PVideoTrackView",
                                    FHookScope::kProgram);
}

} // namespace lumetra
