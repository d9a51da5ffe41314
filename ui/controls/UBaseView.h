#pragma once
// The view that fills a document window: it tells the window the style to be made with,
// answers the window's pane questions and knows the controller that built it (the
// window's owner, which hears the window's messages).

#include <cstdint>

#include "ui/windows/UView.h"
#include "ui/windows/UWindowContent.h"

namespace lumetra {

class UDescriptionClient;

class UBaseView : public UView, public UWindowContent {
    LUMETRA_DECLARE_CLASS(UBaseView, UView)
public:
    UBaseView() = default;
    UBaseView(const URect& frame, uint32_t windowStyle, const char* name)
        : UView(frame, name), windowStyle_(windowStyle)
    {
    }

    // The style the window that holds the view is made with.
    uint32_t getWindowStyle() const { return windowStyle_; }
    // Not retained.
    void setController(UDescriptionClient* controller) { controller_ = controller; }
    UDescriptionClient* getController() const { return controller_; }

    void closeWindow() override;
    // 0: the owner took what was for the controller.
    int32_t handleContentMessage(FMessage* message) override;
    void activateNextPane() override {}

private:
    uint32_t windowStyle_ = 0;
    UDescriptionClient* controller_ = nullptr;
};

} // namespace lumetra
