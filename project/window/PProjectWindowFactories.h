#pragma once
// The window factories of the project window's family: the project window itself and the
// project's tool windows (media pool, markers, master track editor, notepad). A layout
// records these windows per project and rebuilds them: a factory finds the open window of
// its kind for a project or, when there is none, has the project window's controller open
// it (hidden: the window manager shows it once its stored state is loaded).

#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class MRoot;
class PArrangeController;

class PProjectWindowFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(PProjectWindowFactory, UWindowFactory)
public:
    // The data root a call names: the context when it is one, none for another object, the
    // active project's without one.
    static MRoot* rootOf(CmObject* context);
    // The open project window of the root's document; none.
    static UWindow* projectWindowOf(MRoot* root);
    // The first PArrangeController unit of the project window's editor controller; none.
    static PArrangeController* projectControllerOf(MRoot* root);
    // The PArrangeController unit of a window's editor controller: none for a window that
    // is not a project window.
    static PArrangeController* arrangeControllerOf(UWindow* window);
    // The window answers "ModelCompare" for the model with 1.
    static bool shows(UWindow* window, CmObject* model);

    // Only a window this factory accepts for the root is recorded.
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context) override;

protected:
    // The open window, else the one the project controller opens.
    UWindow* findOrOpen(const char* kind, CmObject* model, MRoot* root, int32_t toolWindow);
};

class MArrangeWindowFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(MArrangeWindowFactory, UWindowFactory)
public:
    CmObject* clone() const override { return new MArrangeWindowFactory(); }
    const char* getFactoryId() const override { return "PArrangeWindow"; }
    bool isFactoryOf(UWindow* window) const override;
    // The project window is never set aside: it is moved, never made twice.
    bool acceptsWindow(UWindow*, CmObject*) const override { return false; }
    UWindow* createWindow(CmObject* context) override;
    // Only the root's own project window: restoring finds the project window by the root,
    // so another project's window recorded here would move this project's window onto
    // that one's place.
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context) override;
};

class PPoolWindowFactory : public PProjectWindowFactory {
    LUMETRA_DECLARE_CLASS(PPoolWindowFactory, PProjectWindowFactory)
public:
    CmObject* clone() const override { return new PPoolWindowFactory(); }
    const char* getFactoryId() const override { return "PPoolWindow"; }
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    UWindow* createWindow(CmObject* context) override;
};

class PMarkerWindowFactory : public PProjectWindowFactory {
    LUMETRA_DECLARE_CLASS(PMarkerWindowFactory, PProjectWindowFactory)
public:
    CmObject* clone() const override { return new PMarkerWindowFactory(); }
    const char* getFactoryId() const override { return "PMarkerWindow"; }
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    UWindow* createWindow(CmObject* context) override;
};

class PMasterTrackEditorFactory : public PProjectWindowFactory {
    LUMETRA_DECLARE_CLASS(PMasterTrackEditorFactory, PProjectWindowFactory)
public:
    CmObject* clone() const override { return new PMasterTrackEditorFactory(); }
    const char* getFactoryId() const override { return "PMasterTrackEditor"; }
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    UWindow* createWindow(CmObject* context) override;
};

class PNotepadWindowFactory : public PProjectWindowFactory {
    LUMETRA_DECLARE_CLASS(PNotepadWindowFactory, PProjectWindowFactory)
public:
    CmObject* clone() const override { return new PNotepadWindowFactory(); }
    const char* getFactoryId() const override { return "Notepad"; }
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    UWindow* createWindow(CmObject* context) override;
    // The text under 'NPad' in the root's attributes; none.
    static CmObject* notepadOf(MRoot* root);
};

// The project window's factory and the tool windows' four, one each for the program's life;
// a window manager made again (tests) learns them anew.
void registerProjectWindowFactories();
void registerProjectWindowFactoryClasses();

} // namespace lumetra
