#pragma once
// The tree viewer scene of the seen test and its SDL2 twin: a three-level tree of folders
// (root shown, A expanded with A1 selected and A2, B collapsed and the drop target, C) in
// a document window.

#include "ui/draw/UGeometry.h"

namespace lumetra {
class GTreeEntry;
class GTreeInformer;
class GTreeViewer;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kTreeWindowRect(40, 60, 340, 260);

class TreeScene {
public:
    TreeScene();
    ~TreeScene();
    TreeScene(const TreeScene&) = delete;
    TreeScene& operator=(const TreeScene&) = delete;

    UWindow* window() const { return window_; }
    GTreeInformer* informer() const { return informer_; }
    GTreeViewer* viewer() const { return viewer_; }

private:
    GTreeInformer* informer_;
    GTreeViewer* viewer_;
    UWindow* window_;
};

} // namespace lumetra::testing

namespace lumetra {
class GExplorerView;
class GWindowsBrowserView;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kExplorerWindowRect(40, 60, 440, 360);

// The explorer scene: a titled explorer pane with its title bar over a pool tree (Audio
// open with its takes, MIDI the drop target), a rename editor open on the first take, and
// the windows browser panel in a second window over three attached windows.
class ExplorerScene {
public:
    ExplorerScene();
    ~ExplorerScene();
    ExplorerScene(const ExplorerScene&) = delete;
    ExplorerScene& operator=(const ExplorerScene&) = delete;

    UWindow* window() const { return window_; }
    UWindow* browserWindow() const { return browserWindow_; }
    GExplorerView* explorer() const { return explorer_; }
    GWindowsBrowserView* browser() const { return browser_; }
    GTreeInformer* informer() const { return informer_; }
    GTreeEntry* dropTarget() const { return midi_; }

private:
    GTreeInformer* informer_;
    GExplorerView* explorer_;
    GWindowsBrowserView* browser_;
    GTreeEntry* midi_;
    UWindow* window_;
    UWindow* browserWindow_;
    UWindow* others_[3];
};

} // namespace lumetra::testing
