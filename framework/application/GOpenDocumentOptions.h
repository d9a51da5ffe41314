#pragma once
// The start-up dialog that lets the user open a recent document, another document or a
// new one: a modal dialog with the list of recent documents and its buttons. A script, when
// set, answers the modal run instead of the user (tests, headless runs); without a window
// server the run answers Cancel, the answer that changes nothing.
//
// Its choice reaches the application as the posted message "StartupAction".

#include "ui/controls/UDialog.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {

class UControl;
class UStringList;
class UValue;

class GOpenDocumentOptions : public UModalDialog {
    LUMETRA_DECLARE_CLASS(GOpenDocumentOptions, UModalDialog)
public:
    static constexpr int32_t kTagOpenSelection = 1;
    static constexpr int32_t kTagNewProject = 100;
    static constexpr int32_t kTagOpenOther = 101;
    static constexpr int32_t kTagCancel = -1;
    // Stores its size and location.
    static constexpr uint32_t kDialogStyle = 0x3001;
    static constexpr int32_t kInitialWidth = 400;
    static constexpr int32_t kInitialHeight = 200;
    static constexpr uint32_t kListStyle = 0x2B7012;
    static constexpr int16_t kListSizeMode = 0xF00;
    static constexpr int16_t kTopButtonSizeMode = 0x600;
    static constexpr int16_t kBottomButtonSizeMode = 0xC00;

    struct Button {
        int32_t tag = 0;
        std::string title;
        URect frame;
        int16_t sizeMode = 0;
        bool enabled = true;
        UValue* value = nullptr;     // the control's; the dialog is its owner with the button's tag
        UControl* control = nullptr; // a child of the dialog
    };

    // Builds the dialog from the recent-documents list; at most one exists at a time.
    GOpenDocumentOptions();
    GOpenDocumentOptions(const GOpenDocumentOptions&) = delete;
    GOpenDocumentOptions& operator=(const GOpenDocumentOptions&) = delete;
    // Posts "StartupAction" with "Type" 2, so that the start-up goes on.
    ~GOpenDocumentOptions() override;

    // Builds, runs and releases a dialog unless one exists.
    static void run();
    static bool exists();

    // Runs until a button closes the dialog; answers the tag that closed it.
    int32_t runDialog();
    bool runModal() override;
    // Closing other than by a button (Esc, the close box) is Cancel.
    void close() override;
    // The stand-in's user: called while the dialog runs, it answers the tag of the button
    // to press (it may select a row first). Null: Cancel.
    using Script = std::function<int32_t(GOpenDocumentOptions&)>;
    static void setScript(Script script);

    bool show() override;
    // A value of a button was changed: the button was pressed.
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

    // --- The list of recent documents ------------------------------------------------------
    const std::vector<std::string>& getRows() const { return rows_; }
    bool showsFullPaths() const { return fullPaths_; }
    // The list's selected row; -1 for none.
    int32_t getSelectedRow() const;
    // -1 clears the selection.
    void selectRow(int32_t row);
    const URect& getListFrame() const { return listFrame_; }
    UStringList* getList() const { return list_; }

    // --- Buttons ---------------------------------------------------------------------------
    const std::vector<Button>& getButtons() const { return buttons_; }
    const Button* findButton(int32_t tag) const;
    // The button that Return presses.
    int32_t getDefaultButton() const { return defaultButton_; }
    // Presses the button as a click would; a disabled button does nothing.
    void press(int32_t tag);

    const char* getHelpTopic() const { return "open options"; }
    bool isClosing() const { return closing_; }
    int32_t getClosingTag() const { return closingTag_; }

private:
    void layOut();
    void addButton(int32_t tag, const char* title, const URect& frame, int16_t sizeMode);
    void closeWith(int32_t tag);

    std::vector<std::string> rows_;
    bool fullPaths_ = false;
    UStringList* list_ = nullptr;
    URect listFrame_;
    std::vector<Button> buttons_;
    int32_t defaultButton_ = kTagOpenSelection;
    bool closing_ = false;
    int32_t closingTag_ = 0;
};

void registerOpenDocumentOptionsClass();

} // namespace lumetra
