/*
 * Turns the file selected in a file dialog into a short description and a playable clip. The
 * dialog's messages reach the view, which converts the selected path to a media descriptor, asks
 * the preview for its text and hands the clip to the preview's controller. The view shows the text
 * in one of two reused text areas, a plain one or a scrolling one, whichever suits its height. OK
 * or Cancel drops the controller while the view stays, so code after that point must cope with a
 * null controller.
 */
#include "project/pool/PFilePreview.h"

#include "project/pool/PoolMetrics.h"
#include "audio/clips/PAudioClip.h"
#include "audio/files/formats/BroadcastAttributes.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "project/pool/PAudioPreviewController.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextLines.h"
#include "ui/controls/UTextView.h"
#include "ui/draw/UScheme.h"

#include <cmath>

namespace lumetra {

namespace {


// The font showText measures with; a default one when no scheme is current.
UFont textFont()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getFont(1) : UFont();
}

} // namespace

// --- PFilePreview ---------------------------------------------------------------------------

PFilePreview::PFilePreview(int32_t flags) : flags_(flags)
{
    if (flags_ & kController)
        controller_ = new PAudioPreviewController(kSection);
}

// Without kInfoPanel in the flags a view of this preview has no text panel, only the controls.
PFilePreview::PFilePreview(const char* name) : flags_(kController)
{
    controller_ = new PAudioPreviewController(name);
}

PFilePreview::~PFilePreview()
{
    if (view_)
        view_->release();
    dropController();
}

void PFilePreview::dropController()
{
    if (controller_) {
        // The controller has two bases, so the cast names the CmObject one, which counts
        // references.
        static_cast<CmObject*>(controller_)->release();
        controller_ = nullptr;
    }
}

PFilePreviewView* PFilePreview::getView()
{
    // The view keeps a plain pointer back to the preview and no reference, so the two don't hold
    // each other alive.
    if (!view_)
        view_ = new PFilePreviewView(this);
    return view_;
}

UView* PFilePreview::createView(const URect& frame) { return controller_ ? controller_->createView(frame) : nullptr; }

void PFilePreview::setFile(PAudioClip* clip)
{
    if (controller_)
        controller_->setClip(clip);
}

bool PFilePreview::togglePlay(PAudioClip* clip) { return controller_ && controller_->togglePlay(clip); }

// True means only that a controller was there: a null path or a failed conversion still returns
// true. In that case togglePlay gets no clip, which stops a running preview and starts nothing.
bool PFilePreview::play(FNPath* path)
{
    if (!controller_)
        return false;
    CmObject* made = path ? UConverter::getConverter().convert(path, "PAudioClip") : nullptr;
    controller_->togglePlay(dynamic_cast<PAudioClip*>(made));
    // The converter's result is ours to release, also when it turned out not to be an audio clip.
    if (made)
        made->release();
    return true;
}

void PFilePreview::formatSize(int64_t bytes, CmStr& text)
{
    // The limit itself still counts as KB: 1048576 bytes give "1024 KB", while 1572864 give "1.5
    // MB".
    if (bytes <= kKilobyteLimit)
        text.format("%d %s", int(std::lround(double(bytes) / 1024.0)), tr("KB"));
    else
        text.format("%.1f %s", double(bytes) / 1048576.0, tr("MB"));
}

// True means the text is to be shown, even when it is an error text or, with kNoMissingText and no
// media, empty. False makes the view blank its panel.
bool PFilePreview::getFileInfo(PMediaDescriptor* media, CmStr& text)
{
    text = "";
    if (!media) {
        if (!(flags_ & kNoMissingText))
            text = tr("Invalid or not supported file!");
        return true;
    }
    auto* clip = dynamic_cast<PAudioClip*>(media);
    if (!media->isFileAvailable(0) || (clip && !clip->isUsable())) {
        text = tr("Invalid or not supported file!");
        return true;
    }
    if (!clip)
        return false; // no video clips exist yet: other media have no text
    // 64-bit sizes: a recording may pass 4 GiB.
    const int64_t bytes = FNFileSystem::getNativeFileSystem().getFileSize64(media->getFile(0));
    CmStr size, duration, type, info;
    // A negative size from the file system is shown as 0 KB.
    formatSize(bytes < 0 ? 0 : bytes, size);
    media->getLengthText(duration);
    clip->getFileTypeText(type);
    // Broadcast attributes in the first audio file replace the type text with the broadcast type's
    // description and supply the extra info for the last line.
    if (AudioFile* file = clip->getFirstAudioFile()) {
        CmArray& attributes = file->getAttributeList();
        for (int32_t i = 0; i < attributes.getCount(); ++i)
            if (auto* broadcast = dynamic_cast<BroadcastAttributes*>(attributes.at(i))) {
                if (const FFileType* named = BroadcastAttributes::getFileType())
                    type = named->getDescription();
                broadcast->getInfoText(info);
            }
    }
    if (type.isEmpty())
        type = tr("Unknown Type");
    CmStr rate;
    // The cast drops any fraction of a hertz; 44100 becomes "44.100 kHz".
    rate.format("%.3f kHz", double(int64_t(clip->getSampleRate())) / 1000.0);
    CmStr channels;
    const int32_t count = clip->getChannelCount();
    if (count == 1)
        channels = tr("Mono");
    else if (count == 2)
        channels = tr("Stereo");
    else
        channels.format(tr("%d channels"), int(count));
    // A stereo clip reads: type, then "44.100 kHz - 16 bits Stereo", then duration and size. The
    // info gets a line of its own only when there is some, so no empty line trails.
    if (!info.isEmpty())
        text.format("%s\n%s - %d bits %s\n%s - %s\n%s", type.text(), rate.text(), int(clip->getBitsPerSample()),
                    channels.text(), duration.text(), size.text(), info.text());
    else
        text.format("%s\n%s - %d bits %s\n%s - %s", type.text(), rate.text(), int(clip->getBitsPerSample()),
                    channels.text(), duration.text(), size.text());
    return true;
}

// --- PFilePreviewView -----------------------------------------------------------------------

PFilePreviewView::PFilePreviewView(PFilePreview* preview)
    : UView(URect(0, 0, kWidth, 3 * poolMetric(1) + 10), nullptr), preview_(preview)
{
    inner_ = new UView(URect(0, 0, getWidth(), getHeight()), nullptr);
    inner_->setSizeMode(int16_t(kSizeModeMask));
    addChild(inner_);
    const int32_t flags = preview_ ? preview_->getFlags() : 0;
    if (flags & PFilePreview::kInfoPanel) {
        // At the initial width of 380 the panel spans 0 to 290 and the controls 295 to 380, which
        // leaves 5 between them.
        infoPanel_ = new UFrame(URect(0, 0, inner_->getWidth() - kPanelGap, inner_->getHeight() - 5), 3, nullptr);
        infoPanel_->setSizeMode(int16_t(kSizeModeMask));
        inner_->addChild(infoPanel_);
    }
    if ((flags & PFilePreview::kController) && preview_ && preview_->getController()) {
        const int32_t top = infoPanel_ ? (infoPanel_->getFrame().top + infoPanel_->getBounds().top) / 2 - 1 : 0;
        controls_ = preview_->getController()->createView(
            URect(inner_->getWidth() - kControlsWidth, top, inner_->getWidth(), inner_->getHeight()));
        if (controls_) {
            controls_->setSizeMode(0x400);
            inner_->addChild(controls_);
        }
    }
}

PFilePreviewView::~PFilePreviewView()
{
    // Each is ours once, and the panel's once more while it shows it.
    for (UView* owned : {static_cast<UView*>(plainText_), static_cast<UView*>(scrollView_)})
        if (owned) {
            // A parent means the panel shows this view, so there are two references to give back
            // instead of one. This runs before the UView base is destroyed, while the panel still
            // exists.
            if (UView* parent = owned->getParent()) {
                parent->removeChild(owned);
                owned->release();
            }
            owned->release();
        }
    if (media_)
        media_->release();
}

const char* PFilePreviewView::getShownText() const
{
    // Both views are kept once made, so having a parent, not being non-null, tells which one is on
    // show.
    if (scrollView_ && scrollView_->getParent() && scrollText_)
        return scrollText_->getName().text();
    if (plainText_ && plainText_->getParent())
        return plainText_->getName().text();
    return "";
}

// Needs infoPanel_, which newSelection checks before calling. At most one of the two views is in
// the panel: the one coming in first removes the other, and when the right one is there already
// only its text changes.
void PFilePreviewView::showText(const char* text)
{
    const int32_t m = poolMetric(0);
    URect local;
    infoPanel_->getLocalRect(local);
    const UFont font = textFont();
    const int32_t height = measureWrappedHeight(text, local.getWidth() - 2 * m, font);
    // A text exactly as high as the panel still counts as fitting and goes to the plain view.
    if (height > local.getHeight()) {
        URect rect = local;
        rect.right -= m + poolMetric(6);
        // The text view takes the full measured height, beyond the panel's own, and the scroll
        // view moves it.
        rect.bottom = rect.top + height;
        if (!scrollText_) {
            scrollText_ = new UTextView(rect, text, 1);
            scrollText_->setSizeMode(0x500);
        } else {
            scrollText_->setFrame(rect, false);
            scrollText_->setName(text);
        }
        if (!scrollView_) {
            // The scroll view takes over the text view as its content.
            scrollView_ = new UScrollView(local, 66, scrollText_, 0);
            scrollView_->setSizeMode(int16_t(kSizeModeMask));
        } else {
            // A reused view may still be scrolled down from the last text; the new one starts at
            // its top.
            scrollView_->setVScrollPosition(0);
        }
        if (!scrollView_->getParent()) {
            if (plainText_ && plainText_->getParent()) {
                infoPanel_->removeChild(plainText_);
                plainText_->release(); // the panel's reference, handed back
            }
            URect at = local;
            at.left += m;
            scrollView_->setFrame(at, false);
            // The panel holds a reference of its own while it shows the view.
            scrollView_->retain();
            infoPanel_->addChild(scrollView_);
        }
        return;
    }
    if (!plainText_) {
        plainText_ = new UTextView(local, text, 1);
        plainText_->setSizeMode(int16_t(kSizeModeMask));
    } else {
        plainText_->setName(text);
    }
    if (!plainText_->getParent()) {
        if (scrollView_ && scrollView_->getParent()) {
            infoPanel_->removeChild(scrollView_);
            scrollView_->release(); // the panel's reference, handed back
        }
        URect at = local;
        at.inset(m, 0);
        plainText_->setFrame(at, false);
        plainText_->retain();
        infoPanel_->addChild(plainText_);
    }
}

// Without a path, or with a folder, media_ stays null, the text is blanked and the controller gets
// no clip. A file that can't be converted also leaves media_ null but does reach getFileInfo,
// which supplies the error text.
void PFilePreviewView::newSelection(FMessage* message)
{
    if (media_) {
        media_->release();
        media_ = nullptr;
    }
    auto* path = dynamic_cast<FPath*>(message->getObject("SelectedPath"));
    bool folder = path && path->isFolder();
    if (path && !folder) {
        CmObject* made = UConverter::getConverter().convert(path, "PMediaDescriptor");
        // On success media_ takes over the converter's reference; an object of another class is
        // released at once.
        media_ = dynamic_cast<PMediaDescriptor*>(made);
        if (!media_ && made)
            made->release();
    }
    CmStr text;
    if (infoPanel_ && path && !folder && preview_ && preview_->getFileInfo(media_, text))
        showText(text.text());
    else {
        for (UTextView* view : {plainText_, scrollText_})
            if (view)
                view->setName("");
    }
    // Media other than audio casts to null here, so a clip still playing from the previous
    // selection stops.
    if (preview_ && preview_->getController())
        preview_->getController()->setClip(dynamic_cast<PAudioClip*>(media_));
}

bool PFilePreviewView::handleMessage(FMessage* message)
{
    // A "FileSelector" message counts as handled even when its type is missing or unknown; the
    // others go to the base class.
    if (!message || !message->is("FileSelector"))
        return UView::handleMessage(message);
    const auto* type = dynamic_cast<const CmString*>(message->getObject("Type"));
    const CmStr kind(type ? type->text() : "");
    if (kind.compare("NewSelectedPath") == 0) {
        newSelection(message);
    } else if (kind.compare("OkClicked") == 0 || kind.compare("CancelClicked") == 0) {
        enableIdle(false);
        if (preview_)
            preview_->dropController();
    }
    return true;
}

namespace {

// The pool's import choosers: a preview with its player and its information panel.
CmObject* makePoolFilePreview(CmObject*& view)
{
    auto* preview = new PFilePreview(PFilePreview::kController | PFilePreview::kInfoPanel);
    // The view is lent, not retained for the caller: it lives as long as the preview holds it.
    view = preview->getView();
    return preview;
}

} // namespace

void installFilePreviewHook()
{
    // The hooks are copied, changed in one member and set back as a whole, so the other hooks
    // survive.
    PPoolHooks hooks = PPool::getHooks();
    if (!hooks.makeFilePreview) {
        hooks.makeFilePreview = &makePoolFilePreview;
        PPool::setHooks(hooks);
    }
}

void registerFilePreviewClasses()
{
    registerClass<PFilePreview>(CmObject::classRecord(), &createDefaultInstance<PFilePreview>);
    registerClass<PFilePreviewView>(UView::classRecord(), &createDefaultInstance<PFilePreviewView>);
    installFilePreviewHook();
}

} // namespace lumetra
