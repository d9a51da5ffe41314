/*
 * Sets up the drawing state, builds a project and, when asked, opens a browser on it and walks its
 * tree to make the wanted container the current entry. The destructor takes this down from the
 * top: windows, then the document they were built on, then the process-wide state. The accessors
 * read the shared Parts, and window and controller give null when the constructor opened no
 * browser or that one was closed.
 */
#include "project/browser/tests/BrowserWindowScene.h"

#include "devices/core/PortReference.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/editors/GEditController.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "platform/raster/Fonts.h"
#include "project/browser/PArrBrowseLink.h"
#include "project/browser/PArrExplorer.h"
#include "project/browser/PArrInformer.h"
#include "project/document/PArrangement.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "transport/TGTransport.h"
#include "framework/treeviewers/GExplorerView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/USeparatorView.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <algorithm>

namespace lumetra::testing {

struct BrowserWindowScene::Parts {
    PArrangement* document = nullptr;
    MMidiTrackEvent* keys = nullptr;
    MMidiPartEvent* verse = nullptr;
    // The browser the constructor opened, also listed in opened. One made by a direct openBrowser
    // call is not stored here.
    PArrExplorer* window = nullptr;
    CmObject* vox = nullptr;
    std::vector<PArrExplorer*> opened;
};

namespace {

MMidiPartEvent* addPart(MMidiTrackEvent* track, const char* name, double start, double length)
{
    auto* part = new MMidiPartEvent(name, TTimeDomain());
    part->setStart(start);
    part->setLength(length);
    track->getNode()->addEvent(part);
    return part;
}

// Returns the event with its own type, so a call can be chained with setLength, which then acts on
// an event already in the part.
template <class Event>
Event* addEvent(MMidiPartEvent* part, Event* event, double start)
{
    event->setStart(start);
    part->getNode()->addEvent(event);
    return event;
}

} // namespace

BrowserWindowScene::BrowserWindowScene(bool open, Shown shown) : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    raster::setTestFontMode(true);
    FDefaultPool::resetForTesting();
    PArrInformer::registerDefaults();
    TGTransport::resetForTesting();
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    // The same scheme fills all three places. Giving up the local reference here leaves its life
    // to setSchemes.
    scheme->release();
    UScheme::initSchemes();
    UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));

    p.document = new PArrangement(nullptr);
    MRoot* root = p.document->getRoot();
    root->setLength(600.0);
    p.keys = new MMidiTrackEvent(root, PortReference(), "Keys");
    root->getNode()->addEvent(p.keys);
    p.verse = addPart(p.keys, "Verse", 1.0, 4.0);
    auto* low = addEvent(p.verse, new MMidiNote(60, 100), 0.0);
    low->setLength(0.5);
    auto* high = addEvent(p.verse, new MMidiNote(64, 90), 1.0);
    high->setLength(1.0);
    // Starts at 0.5 but is added after the note at 1.0, so insertion order and time order differ.
    // The part ends up with two notes and four other events, the six rows the seen test expects.
    addEvent(p.verse, new MMidiController(7, 90), 0.5);
    addEvent(p.verse, new MMidiProgramChange(4), 1.5);
    addEvent(p.verse, new MMidiPitchBend(0, 64), 2.0);
    const uint8_t bytes[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    addEvent(p.verse, new MMidiSysex(bytes, int32_t(sizeof bytes)), 2.5);
    auto* bass = new MMidiTrackEvent(root, PortReference(), "Bass");
    root->getNode()->addEvent(bass);
    MMidiPartEvent* line = addPart(bass, "Line", 0.0, 2.0);
    addEvent(line, new MMidiNote(36, 100), 0.0)->setLength(1.0);
    addEvent(line, new MMidiNote(43, 100), 1.0)->setLength(1.0);
    // An audio track of two events of one clip, the second named, half as loud and muted.
    PAudioClip* clip = test::makeClip("Take 1", 44100.0, 441000);
    root->getPool()->addMedia(clip);
    auto* vox = new MAudioTrackEvent(root, PortReference(), "Vox");
    root->getNode()->addEvent(vox);
    vox->getNode()->addEvent(test::makeEvent(clip, 0.5, 0.0, 88200.0));
    MAudioEvent* second = test::makeEvent(clip, 3.0, 44100.0, 132300.0);
    second->setDescription("Chorus");
    second->setVolume(0.5f);
    second->setMuted(true);
    vox->getNode()->addEvent(second);
    clip->release();
    p.vox = vox;
    // The project is complete at this point; a test that passes false opens its browser itself
    // through openBrowser.
    if (!open)
        return;
    p.window = openBrowser();
    PArrExplorerController* unit = controller();
    GTreeViewer* viewer = unit ? unit->getTreeViewer() : nullptr;
    GTree* tree = viewer ? viewer->getTree() : nullptr;
    if (!tree)
        return;
    tree->setExpanded(tree->getRoot(), true);
    if (shown == kAudioTrack) {
        for (GTreeEntry* track = tree->getRoot()->getFirstChild(); track; track = track->getNextSibling())
            if (auto* link = dynamic_cast<PArrBrowseLink*>(track->getDataObject()); link && link->getObject() == p.vox)
                viewer->setCurrentEntry(track, true);
        // Wide enough for every column, the waveform cells last.
        p.window->setSize(UPoint(1170, 500));
        if (PArrExplorerController* unit = controller())
            for (UView* view = unit->getTreeViewer(); view; view = view->getParent())
                if (auto* explorer = dynamic_cast<GExplorerView*>(view)) {
                    USeparatorView* separator = explorer->getSeparator();
                    // moveBy takes a distance, so subtracting the present left edge brings the
                    // separator to 150: from 200 it moves by -50. This follows setSize, so the
                    // edge is read at the final window size.
                    separator->moveBy(150 - separator->getFrame().left, true, false);
                    break;
                }
        p.window->invalidateAll();
        // Leaves before the walk below, which would make the MIDI part the current entry instead
        // of the audio track.
        return;
    }
    for (GTreeEntry* track = tree->getRoot()->getFirstChild(); track; track = track->getNextSibling()) {
        auto* link = dynamic_cast<PArrBrowseLink*>(track->getDataObject());
        if (!link || link->getObject() != p.keys)
            continue;
        // The track is opened so that its parts have entries to search. Tracks and parts are
        // matched by object, not by title.
        tree->setExpanded(track, true);
        for (GTreeEntry* part = track->getFirstChild(); part; part = part->getNextSibling())
            if (auto* partLink = dynamic_cast<PArrBrowseLink*>(part->getDataObject());
                partLink && partLink->getObject() == p.verse)
                viewer->setCurrentEntry(part, true);
    }
    p.window->invalidateAll();
}

BrowserWindowScene::~BrowserWindowScene()
{
    Parts& p = *parts_;
    for (PArrExplorer* window : p.opened) {
        // The controller is looked up for each window and may be gone by now; the scene's
        // reference is released either way.
        if (UController* controller = UController::getController())
            controller->removeWindow(window);
        window->release();
    }
    p.document->release();
    MProject::resetForTesting();
    TGTransport::resetForTesting();
    UIWizard::resetForTests();
    UScheme::resetSchemes();
    FDefaultPool::resetForTesting();
    raster::setTestFontMode(false);
}

PArrExplorer* BrowserWindowScene::openBrowser()
{
    // The root is read through the stored document, so the constructor has to set that before it
    // opens a browser.
    auto* window = new PArrExplorer(root(), nullptr);
    window->show();
    parts_->opened.push_back(window);
    return window;
}

void BrowserWindowScene::closeBrowser(PArrExplorer* window)
{
    std::vector<PArrExplorer*>& opened = parts_->opened;
    // The window leaves the list before it closes, so the destructor does not release it again.
    // Clearing the stored window as well makes window and controller answer null instead of using
    // a closed browser.
    opened.erase(std::remove(opened.begin(), opened.end(), window), opened.end());
    if (parts_->window == window)
        parts_->window = nullptr;
    window->close();
}

UWindow* BrowserWindowScene::window() const { return parts_->window; }

PArrExplorerController* BrowserWindowScene::controller() const
{
    // The unit is reached through the window's owner and its active unit; a failed cast at either
    // step gives null, which the constructor checks.
    auto* edit = parts_->window ? dynamic_cast<GEditController*>(parts_->window->getOwner()) : nullptr;
    return edit ? dynamic_cast<PArrExplorerController*>(edit->getActiveUnit()) : nullptr;
}

PArrangement* BrowserWindowScene::document() const { return parts_->document; }
MRoot* BrowserWindowScene::root() const { return parts_->document->getRoot(); }
MMidiTrackEvent* BrowserWindowScene::keys() const { return parts_->keys; }
MMidiPartEvent* BrowserWindowScene::verse() const { return parts_->verse; }

} // namespace lumetra::testing
