#pragma once
// PSearchView: the pool window's search pane. It finds audio files by a name pattern on the
// local disks or in a chosen folder (on a PSearchThread), lists them as they arrive, plays
// the selected one through its file preview and imports the chosen ones into the pool.
// PFileFinderDef draws the result list's cells and starts playback or a drag from them.

#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixDef.h"

#include <cstdint>

namespace lumetra {

class CmLinkedList;
class FNPath;
class PFilePreview;
class PPool;
class PSearchThread;
class UBitmap;
class UFilmStrip;
class UFilmStripAnimation;
class UMatrixView;
class UMenu;
class UMenuValue;
class UOptionMenu;
class UStringValue;
class UTextButton;
class UTextEdit;
class UValue;

// The results' cells: the file's name and its folder, 3 pixels in.
class PFileFinderDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PFileFinderDef, UMatrixDef)
public:
    PFileFinderDef() = default;
    // Neither is owned: the pane keeps both.
    PFileFinderDef(CmLinkedList* results, PFilePreview* preview) : results_(results), preview_(preview) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click in column 0: a double click plays the row's file from its start, a drag takes
    // the selected files along.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;
    void beginDrawing() override { rowIndex_ = 0; }
    void nextRow() override { ++rowIndex_; }
    void endDrawing() override { rowIndex_ = -1; }
    FNPath* pathAt(int32_t row) const;

private:
    CmLinkedList* results_ = nullptr;
    PFilePreview* preview_ = nullptr;
    int32_t rowIndex_ = -1;
};

// The searching animation: a film strip of frames one below the other, stepped by the
// toolkit's film-strip animation on the controller's timer.
class PSearchAnimation : public UView {
    LUMETRA_DECLARE_CLASS(PSearchAnimation, UView)
public:
    PSearchAnimation() = default;
    PSearchAnimation(const URect& frame, UBitmap* strip, int32_t frames, int32_t intervalMs);
    ~PSearchAnimation() override;
    void start();
    void stop();
    bool isRunning() const;
    void draw(const URect& area) override;

private:
    UFilmStrip* strip_ = nullptr;
    UFilmStripAnimation* animation_ = nullptr;
    bool running_ = false;
};

class PSearchView : public UFrame {
    LUMETRA_DECLARE_CLASS(PSearchView, UFrame)
public:
    enum : int32_t { kFolderTag = 1000, kSearchTag = 1001, kStopTag = 1002, kNameTag = 1003, kImportTag = 1004 };
    static constexpr int32_t kPanelWidth = 230;
    static constexpr int32_t kMaxRecentFolders = 4;
    static constexpr int32_t kVolumeMask = 62;
    static constexpr int32_t kAnimationFrames = 6;
    static constexpr int32_t kAnimationInterval = 100;
    static constexpr const char* kPreviewName = "Media Search View";

    PSearchView();
    // The pool imports; it is not retained.
    PSearchView(const URect& frame, PPool* pool);
    ~PSearchView() override;
    CmObject* clone() const override { return nullptr; }

    void rebuildFolderMenu();
    void folderChosen(UValue* folder);
    using UFrame::update;
    void update(CmObject* sender, int32_t hint) override;
    bool activate(bool active) override;
    void onDetached(UView* parent) override;
    // 9999 (start), 10000 (a file: -1 without one) and 10001 (the end); the answer is also
    // the message's.
    bool handleMessage(FMessage* message) override;
    int32_t answer(FMessage* message);

    void startSearch();
    void searchFinished(bool detaching);
    // Shows the status line (none removes it).
    void setStatusText(const char* text);

    // The index of the first recent folder: the volumes, "Local Drives" and the separator.
    int32_t getFirstRecentIndex() const;
    FNPath* getSearchRoot() const { return searchRoot_; }
    CmLinkedList* getResults() const { return results_; }
    CmLinkedList* getRecentFolders() const { return recent_; }
    CmLinkedList* getVolumes() const { return volumes_; }
    PFilePreview* getPreview() const { return preview_; }
    UMatrixView* getResultList() const { return list_; }
    UTextButton* getSearchButton() const { return searchButton_; }
    UTextButton* getImportButton() const { return importButton_; }
    UStringValue* getNameValue() const { return name_; }
    UMenuValue* getFolderValue() const { return folderValue_; }
    UOptionMenu* getFolderMenu() const { return folderMenu_; }
    PSearchThread* getThread() const { return thread_; }
    PSearchAnimation* getAnimation() const { return animation_; }
    // The status line's text; empty without one.
    const char* getStatusText() const;

private:
    PFilePreview* preview_ = nullptr;
    CmLinkedList* results_ = nullptr;
    CmLinkedList* recent_ = nullptr;
    CmLinkedList* volumes_ = nullptr;
    PPool* pool_ = nullptr;
    FNPath* searchRoot_ = nullptr; // an element of volumes_ or recent_
    UStringValue* name_ = nullptr;  // held by its text edit
    UMatrixView* list_ = nullptr;   // a child
    PFileFinderDef* def_ = nullptr; // the list's
    UTextButton* searchButton_ = nullptr;
    UTextButton* importButton_ = nullptr;
    PSearchThread* thread_ = nullptr;
    PSearchAnimation* animation_ = nullptr;
    UMenuValue* folderValue_ = nullptr; // held by its option menu
    UOptionMenu* folderMenu_ = nullptr;
    UMenu* menu_ = nullptr; // the option menu's
};

void registerSearchViewClasses();

} // namespace lumetra
