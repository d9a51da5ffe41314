#pragma once
// The deck's views, registered by class name.

namespace lumetra {

class RegistrationTable;

RegistrationTable& deckViewsRegistrationTable();
void registerDeckViews();

} // namespace lumetra
