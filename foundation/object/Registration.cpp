#include "foundation/object/Registration.h"

namespace lumetra {

namespace {
std::vector<std::string>& libraryLog()
{
    static auto* log = new std::vector<std::string>; // never destroyed: used until exit
    return *log;
}
} // namespace

RegistrationTable::RegistrationTable(const char* library,
                                     std::initializer_list<RegistrationTable*> below,
                                     std::initializer_list<UnitRegistration> units)
    : library_(library), below_(below), units_(units)
{
}

void RegistrationTable::run()
{
    // Registration runs on the main thread before any other thread exists.
    if (ran_)
        return;
    ran_ = true;
    for (RegistrationTable* table : below_)
        table->run();
    for (UnitRegistration unit : units_)
        unit();
    libraryLog().emplace_back(library_);
}

const std::vector<std::string>& registeredLibraries() { return libraryLog(); }

} // namespace lumetra
