#pragma once
// The pane that fills a window (the document's base view): the window hands it the
// closing of the window, the "Before Close" and "ModelCompare" messages, the keys and
// the double-click pane switch. A view that is such a pane implements this beside its
// UView base; the window finds it among its children with contentOf.

#include <cstdint>

namespace lumetra {

class FMessage;
class UView;

class UWindowContent {
public:
    virtual ~UWindowContent() = default;
    // Closes the window the pane lives in (the window's close request leaves it to this).
    virtual void closeWindow() = 0;
    // 1 when handled ("ModelCompare": the pane shows the model), 0 otherwise.
    virtual int32_t handleContentMessage(FMessage* message) = 0;
    // The next of the pane's alternative layouts becomes active, wrapping to the first.
    virtual void activateNextPane() = 0;

    // The pane interface of a view; null when the view is none.
    static UWindowContent* contentOf(UView* view);
};

} // namespace lumetra
