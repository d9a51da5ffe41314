#pragma once
// What an import of audio files does with a file that lies outside the project's "Audio"
// folder or differs from the project's format: the process-wide import mode with its
// preference, the import options dialog that asks once per file (or once for a batch),
// the batch step in front of a multi-file import, and the convert options dialog that
// collects the target format of "Convert Files".
//
// The dialogs are models of their controls and rules; they run through the modal dialog
// service of platform/dialogs, so that a headless run or a test answers them. Main thread.

#include "foundation/object/CmObject.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/ModalDialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {


// One check box, option menu or choice of a dialog model.
struct PPoolDialogControl {
    std::string name;  // what finds the control (its base text)
    std::string text;  // what it shows
    int32_t tag = 0;   // 0: no tag
    bool enabled = true;
    double value = 0.0;
};

// What both options dialogs share: their controls by name, the cancelled flag (set until
// OK), and running through the modal dialog service. The rules are each dialog's own.
class PPoolOptionsDialog : public CmObject, public dialogs::ModalDialogModel {
    LUMETRA_DECLARE_CLASS(PPoolOptionsDialog, CmObject)
public:
    PPoolOptionsDialog() = default;
    PPoolOptionsDialog(const PPoolOptionsDialog& other) = default;
    CmObject* clone() const override { return new PPoolOptionsDialog(*this); }

    bool isCancelled() const { return cancelled_; }
    // False when nobody could answer the dialog (it was cancelled for them).
    bool wasAnswered() const { return answered_; }
    void runModal();
    // The dialog's rules for a change of the control with the tag (OK 1, Cancel -1).
    virtual void valueChanged(int32_t tag);

    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override { return find(name) != nullptr; }
    bool isEnabled(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    void press(int32_t tag) override { valueChanged(tag); }
    bool isClosed() const override { return closed_; }
    std::string getTitle() const override { return title_; }
    void setTitle(const std::string& title) { title_ = title; }

protected:
    PPoolDialogControl* find(std::string_view name);
    const PPoolDialogControl* find(std::string_view name) const;
    // Whether the value may go into the control (the base: any).
    virtual bool accepts(const PPoolDialogControl&, double) const { return true; }

    std::string title_;
    std::vector<PPoolDialogControl> controls_;
    bool cancelled_ = true;
    bool closed_ = false;
    bool answered_ = false;
};

class PPoolImportOptionsDialog : public PPoolOptionsDialog {
    LUMETRA_DECLARE_CLASS(PPoolImportOptionsDialog, PPoolOptionsDialog)
public:
    static constexpr const char* kTitle = "Import Options";
    static constexpr const char* kHelpTopic = "pool/import options";
    static constexpr int32_t kWidth = 400;
    enum : int32_t { kCopyTag = 1000, kRateTag = 1001, kSizeTag = 1002 };

    PPoolImportOptionsDialog() : PPoolImportOptionsDialog(false, 0.0, 0, 0, false, 0.0) {}
    // The boxes from the file's and the project's formats, checked as last time ("PPool").
    PPoolImportOptionsDialog(bool copyDisabled, double projectRate, int32_t projectBits, int32_t fileBits, bool batch,
                             double fileRate);
    PPoolImportOptionsDialog(const PPoolImportOptionsDialog& other) = default;
    CmObject* clone() const override { return new PPoolImportOptionsDialog(*this); }

    // Lines of the skin's line metric: 9 for one file, 7 for a batch.
    int32_t getLineCount() const { return batch_ ? 7 : 9; }
    bool isBatch() const { return batch_; }

    // The boxes; in a batch the rate and the size box are one.
    const PPoolDialogControl& getCopyBox() const { return controls_[0]; }
    const PPoolDialogControl& getRateBox() const { return controls_[1]; }
    const PPoolDialogControl& getSizeBox() const { return controls_[batch_ ? 1 : 2]; }
    const PPoolDialogControl& getDontAskBox() const { return controls_.back(); }
    bool isCopyChecked() const { return getCopyBox().value != 0; }
    bool isRateChecked() const { return getRateBox().value != 0; }
    bool isSizeChecked() const { return getSizeBox().value != 0; }

    // OK, Cancel and the box tags; a box is 0 or 1.
    void valueChanged(int32_t tag) override;
    void setValue(std::string_view name, double value) override;

private:
    PPoolDialogControl& box(size_t index) { return controls_[index]; }

    bool batch_ = false; // controls: copy, rate, [size,] do not ask again
};

class PPoolConvertOptionsDialog : public PPoolOptionsDialog {
    LUMETRA_DECLARE_CLASS(PPoolConvertOptionsDialog, PPoolOptionsDialog)
public:
    static constexpr const char* kTitle = "Convert Options";
    static constexpr const char* kHelpTopic = "pool/convert options";
    static constexpr const char* kSection = "Audio Convert Dialog";
    // The replace options.
    enum : int32_t { kNewFiles = 0, kReplaceFiles = 1, kNewAndReplaceInPool = 2 };
    // The controls' names: the format selector's four choices and the option menu. A
    // choice of -1 leaves that property as it is; "File Format" is an index into
    // getFileTypes.
    static constexpr const char* kRate = "Sample Rate";
    static constexpr const char* kWidth = "Sample Width";
    static constexpr const char* kChannels = "Channels";
    static constexpr const char* kFileFormat = "File Format";
    static constexpr const char* kOptions = "Options";

    // The choices from the "Audio Convert Dialog" settings.
    PPoolConvertOptionsDialog();
    PPoolConvertOptionsDialog(const PPoolConvertOptionsDialog& other) = default;
    CmObject* clone() const override { return new PPoolConvertOptionsDialog(*this); }

    // What the dialog holds now (-1 unchanged).
    double getSampleRate() const;
    int32_t getSampleWidth() const;
    int32_t getChannels() const;
    int32_t getFileFormat() const;
    int32_t getReplaceOption() const;
    // The file types the selector offers: those of the writable, not encoded handlers.
    const std::vector<FFileType>& getFileTypes() const { return fileTypes_; }
    // The option menu's texts.
    static const char* const* getReplaceOptionTexts();

    // OK stores the choices.
    void valueChanged(int32_t tag) override;

private:
    // The option menu holds its three values, the file format an offered type or -1.
    bool accepts(const PPoolDialogControl& control, double value) const override;

    std::vector<FFileType> fileTypes_;
};

// Kept for one batch import: when it goes while set, the import mode is 1 again.
class PPoolImportBatchGuard {
public:
    PPoolImportBatchGuard() = default;
    PPoolImportBatchGuard(const PPoolImportBatchGuard&) = delete;
    PPoolImportBatchGuard& operator=(const PPoolImportBatchGuard&) = delete;
    ~PPoolImportBatchGuard();
    void set() { set_ = true; }
    bool isSet() const { return set_; }

private:
    bool set_ = false;
};

} // namespace lumetra
