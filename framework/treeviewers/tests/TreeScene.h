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
