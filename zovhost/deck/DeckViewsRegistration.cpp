/*
 * The table for the deck's views lists the controls' table beside its own class function and, as a
 * function-local static, is built once, on first use.
 */
#include "zovhost/deck/DeckViewsRegistration.h"

#include "foundation/object/Registration.h"
#include "ui/controls/ControlsRegistration.h"
#include "zovhost/deck/PAudioIconView.h"

namespace lumetra {

RegistrationTable& deckViewsRegistrationTable()
{
    static RegistrationTable table("zovhost_views", {&controlsRegistrationTable()}, {&registerAudioIconViewClasses});
    return table;
}

void registerDeckViews() { deckViewsRegistrationTable().run(); }

} // namespace lumetra
