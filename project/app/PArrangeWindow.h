#pragma once
// The project window as it stands until the project window controller lands: a document
// window titled "<application> Project - <project>" that lists the project's tracks, one
// line each ("Track 1: Audio "Audio 01""), and tells its document when it closes.

#include "ui/controls/UDialog.h"

#include <string>
#include <vector>

namespace lumetra {

class PArrangement;

class PArrangeWindow : public UDialog {
    LUMETRA_DECLARE_CLASS(PArrangeWindow, UDialog)
public:
    static constexpr int32_t kRowHeight = 18;
    static const URect kFrame;

    // Registered with the controller; hidden until shown.
    explicit PArrangeWindow(PArrangement* document);
    ~PArrangeWindow() override;

    PArrangement* getDocument() const { return document_; }
    // The title the window shows for a document.
    static std::string titleFor(PArrangement* document);
    // The listed lines, in order.
    static std::vector<std::string> trackLines(PArrangement* document);
    // Lists the tracks again (after tracks were added or removed).
    void refresh();
    // The window of the document, or none.
    static PArrangeWindow* find(PArrangement* document);

    void close() override;
    // Project commands reach the window; until the project window controller lands, it
    // answers none of them but keeps the last one offered ("Category/Name").
    bool handleMessage(FMessage* message) override;
    const std::string& getLastOfferedAction() const { return lastOffered_; }

private:
    PArrangement* document_; // not retained: the document's list owns it
    std::string lastOffered_;
};

void registerArrangeWindowClass();

} // namespace lumetra
