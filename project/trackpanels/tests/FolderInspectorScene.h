#pragma once
#include <cstdint>
// A project with the folder "Drums" holding "Kick" and "Snare", beside the folder "Keys",
// and the program's own skin loaded: the scene of the folder inspector's seen test and its
// SDL2 twin.

namespace lumetra {
class MFolderTrack;
class MRoot;
class UView;
} // namespace lumetra

namespace lumetra::testing {

class FolderInspectorScene {
public:
    static constexpr int32_t kWidth = 180;
    static constexpr int32_t kHeight = 300;

    FolderInspectorScene();
    ~FolderInspectorScene();
    FolderInspectorScene(const FolderInspectorScene&) = delete;
    FolderInspectorScene& operator=(const FolderInspectorScene&) = delete;

    // The folder's inspector from the skin, on its controller (the caller releases it).
    UView* makeInspector() const;

    MRoot* root = nullptr;
    MFolderTrack* folder = nullptr;
};

} // namespace lumetra::testing
