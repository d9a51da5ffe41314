/*
 * Supplies the plain defaults: no rectangle, a remembered window, and an update on idle only when
 * one was posted.
 */
#include "effects/framework/editor/AEffEditor.h"

intptr_t AEffEditor::getRect(ERect** rect)
{
    if (rect)
        *rect = nullptr;
    return 0;
}

intptr_t AEffEditor::open(void* window)
{
    systemWindow = window;
    return 0;
}

void AEffEditor::idle()
{
    if (updateFlag.exchange(0, std::memory_order_relaxed))
        update();
}
