/*
 * Builds a small project and opens a hand-made pane on the first of its two parts, then takes
 * everything down in reverse. open() makes the track, the parts and their contexts, and opening
 * the window calls PaneUnit's createView, which fills the view pointers the rest depends on. Tests
 * describe lanes as tuples of height, kind and number: definitions() turns them into a list for
 * the controller or a part, while shown() and stored() read them back from the screen and from a
 * list. A derived test can exchange the track through makeTrack(), which open() calls.
 */
#pragma once
// A key or drum editor's pane in a real editor window: the keyboard column (and the drum
// editor's view under it), a vertical separator and the note display's scroll view, on
// a project with one MIDI track of two parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "editors/midi/MMidiEditController.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/TControllerLaneDef.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/USeparatorView.h"

namespace lumetra::testing {

inline constexpr int32_t kLeftWidth = 60;
inline constexpr int32_t kPaneHeight = 520;
inline const URect kPaneWindow(40, 40, 40 + kClientWidth + 140, 40 + kPaneHeight + 80);

// The key editor's pane as its layout builds it: the keyboard column, a vertical separator
// and the note display's scroll view; the drum editor's has a view under the drum list.
class PaneUnit : public MMidiEditController {
public:
    PaneUnit(MEditContext* context, bool drum) : MMidiEditController(context), drum_(drum) {}
    UView* createView(const URect& rect) override
    {
        auto* frame = new GEditFrame(rect, this);
        const int32_t h = frame->getBounds().getHeight(), w = frame->getBounds().getWidth();
        // The drum layout gives up the lowest 30 of the left column. With a height of 520, the
        // column ends at 490 and the extra view covers 490 to 520.
        left = new UView(URect(0, 0, kLeftWidth, drum_ ? h - 30 : h), nullptr);
        frame->addChild(left);
        if (drum_) {
            bottomLeft = new UView(URect(0, h - 30, kLeftWidth, h), nullptr);
            frame->addChild(bottomLeft);
        }
        // One row for each of the 128 MIDI keys, which is taller than the pane and so gives the
        // vertical scroll bar something to scroll.
        view = new RowViewer(URect(0, 0, kClientWidth, 128 * RowViewer::kRow), nullptr, nullptr);
        scroll = new lumetra::UScrollView(URect(kLeftWidth + USeparatorView::getThickness(), 0, w, h),
                                          lumetra::UScrollView::kVerticalBar, view, 16);
        frame->addChild(scroll);
        auto* separator = new USeparatorView(left, scroll, 0);
        frame->addChild(separator);
        addSubController(view);
        // Called once all views exist. In the key layout bottomLeft is still null, which tells the
        // controller that there is no view under the column.
        setLaneHosts(view, left, bottomLeft);
        return frame;
    }
    // These stay null until createView has run. The frame holds the views, so tests use the
    // pointers but do not release them.
    RowViewer* view = nullptr;
    lumetra::UScrollView* scroll = nullptr;
    UView* left = nullptr;
    UView* bottomLeft = nullptr;

private:
    bool drum_;
};

using Lane = std::tuple<int32_t, int32_t, int32_t>; // height, kind, number

class MidiEditPaneTest : public EditorWindowTest {
protected:
    void open(bool drum)
    {
        // Setup and schemes are shared by the process, so they are reset before the project and
        // the pane first read them.
        resetMidiSetupAndSchemes();
        openProject();
        trackEvent = makeTrack();
        rootNode->addEvent(trackEvent);
        trackContext = new MEditContext(context, trackEvent);
        for (const char* name : {"Riff", "Fill"}) {
            auto* part = new MMidiPartEvent(name, TTimeDomain());
            part->setLength(60.0);
            trackEvent->getNode()->addEvent(part);
            parts.push_back(part);
            partContexts.push_back(new MEditContext(trackContext, part));
        }
        unit = new PaneUnit(partContexts[0], drum);
        editor = makeEditor();
        editorUnit = unit;
        editor->addUnit(unit);
        // Defaults go in before the window opens, so the editor starts from known settings.
        PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
        window = editor->openWindow(kPaneWindow, UWindow::kStyleCloseBox);
        // The note display exists only after openWindow has built the pane, so it is connected to
        // its controller, the editor and the first part here.
        unit->view->setController(unit);
        editor->setScrollView(unit->scroll);
        unit->view->addContext(partContexts[0]);
        run();
    }
    virtual MMidiTrackEvent* makeTrack() { return new MMidiTrackEvent(root, PortReference(), "Keys"); }
    void TearDown() override
    {
        // A test that never called open() has nothing to take down.
        if (!unit)
            return;
        // The display lets its contexts go before they are released. Contexts are then released
        // from the parts up to the track, and the project they refer to closes last.
        unit->view->removeAllContexts();
        closeEditor();
        for (MEditContext* c : partContexts)
            c->release();
        trackContext->release();
        closeProject();
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    UView* frame() const { return unit->getFrame(); }
    std::vector<PMidiControllerView*> lanes() const { return unit->view->getLanes(); }
    // Top to bottom, as the panes lie.
    std::vector<Lane> shown() const
    {
        std::vector<PMidiControllerView*> all = lanes();
        // Sorted by the top edge of each lane's scroll view, because the order of getLanes() need
        // not be the order on screen.
        std::sort(all.begin(), all.end(), [](PMidiControllerView* a, PMidiControllerView* b) {
            return MMidiEditController::scrollViewOf(a)->getFrame().top <
                   MMidiEditController::scrollViewOf(b)->getFrame().top;
        });
        std::vector<Lane> out;
        for (PMidiControllerView* lane : all)
            out.emplace_back(MMidiEditController::scrollViewOf(lane)->getFrame().getHeight(), lane->getLaneKind(),
                             lane->getNumber());
        return out;
    }
    template <class T>
    std::vector<T*> childrenOfKind() const
    {
        std::vector<UView*> children;
        frame()->getChildren(children);
        std::vector<T*> out;
        for (UView* child : children)
            if (auto* typed = dynamic_cast<T*>(child))
                out.push_back(typed);
        return out;
    }
    int32_t horizontalSeparators() const
    {
        int32_t n = 0;
        for (USeparatorView* s : childrenOfKind<USeparatorView>())
            n += s->isHorizontal() ? 1 : 0;
        return n;
    }
    // The caller owns the returned list. Kind and number are narrowed to 16 bits, so they have to
    // fit that range.
    static CmLinkedList* definitions(std::initializer_list<Lane> lanes)
    {
        CmLinkedList* list = newLaneList();
        for (const auto& [h, kind, number] : lanes)
            list->add(new TControllerLaneDef(h, int16_t(kind), int16_t(number)));
        return list;
    }
    static std::vector<Lane> stored(const CmContainer* list)
    {
        std::vector<Lane> out;
        // A null list gives an empty result, and entries that are not lane definitions are
        // skipped, so the result can be shorter than the list.
        for (int32_t i = 0; list && i < list->getCount(); ++i)
            if (auto* d = dynamic_cast<TControllerLaneDef*>(list->at(i)))
                out.emplace_back(d->laneHeight, d->viewMode, d->controller);
        return out;
    }
    int32_t displayHeight() const { return unit->scroll->getFrame().getHeight(); }
    // Notes go into the first part, the one the pane edits.
    void note(double start, double length, int32_t key, int32_t velocity = 100)
    {
        auto* made = new MMidiNote(key, velocity);
        made->setStart(start);
        made->setLength(length);
        parts[0]->getNode()->addEvent(made);
    }
    void place(MMidiEvent* event, double start)
    {
        event->setStart(start);
        parts[0]->getNode()->addEvent(event);
    }

    MMidiTrackEvent* trackEvent = nullptr;
    MEditContext* trackContext = nullptr;
    std::vector<MMidiPartEvent*> parts;
    std::vector<MEditContext*> partContexts;
    PaneUnit* unit = nullptr;
};

} // namespace lumetra::testing
