#pragma once
// The export save dialog's custom area: the options view of the job's selected engine,
// replaced by that of another engine when the dialog chooses its type, the area taking the
// shown view's size. The engines' views are made once and kept with their entries of the
// job. It answers the dialog's "FileSelector" messages: the path the dialog shows, the type
// it chooses, OK (the job takes the path) and Cancel, passing each on to the engine.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class FNPath;
class PAudioExport;

class PAudioExportView : public UView {
    LUMETRA_DECLARE_CLASS(PAudioExportView, UView)
public:
    static constexpr const char* kName = "Export Audio Parameters";
    static constexpr int32_t kBaseWidth = 395;
    static constexpr int32_t kHeight = 205;

    PAudioExportView() : PAudioExportView(URect(), nullptr) {}
    // The job is retained.
    PAudioExportView(const URect& frame, PAudioExport* job);
    // The job and the path; a copy shows no engine view until updateEngineView (a view has
    // one parent).
    PAudioExportView(const PAudioExportView& other);
    PAudioExportView& operator=(const PAudioExportView&) = delete;
    ~PAudioExportView() override;
    CmObject* clone() const override { return new PAudioExportView(*this); }
    static CmObject* create();
    // The frame the export command gives it: 395 + 4 margins wide, 205 high.
    static URect defaultFrame();

    // Shows the options view of the job's selected engine (made on first display) at (0, 0),
    // the area taking its size; nothing without a selected engine.
    void updateEngineView();
    bool handleMessage(FMessage* message) override;

    UView* getShownView() const { return shown_; }
    // The last path the dialog reported, none before.
    FNPath* getSelectedPath() const { return selectedPath_; }

private:
    void keepPath(CmObject* path);

    PAudioExport* job_ = nullptr;
    UView* shown_ = nullptr;         // a child while shown
    FNPath* selectedPath_ = nullptr; // a copy of the dialog's
};

void registerAudioExportViewClasses();

} // namespace lumetra
