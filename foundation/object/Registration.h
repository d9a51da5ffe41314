#pragma once
// Start-up registration without static constructors.
//
// Every source unit that registers classes, hooks or file types does so in a function of
// its own. Each library lists those functions in its registration table, which the
// program (and every test binary) runs in layer order before anything else. Because the
// table names each unit's function, the linker keeps every unit that registers.

#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra {

using UnitRegistration = void (*)();

class RegistrationTable {
public:
    // `below` are the tables of the layers this library builds on; they run first.
    RegistrationTable(const char* library, std::initializer_list<RegistrationTable*> below,
                      std::initializer_list<UnitRegistration> units);

    // Runs the layers below, then this library's units in their listed order; only the
    // first call does anything.
    void run();

    const char* library() const { return library_; }
    bool hasRun() const { return ran_; }

private:
    const char* library_;
    std::vector<RegistrationTable*> below_;
    std::vector<UnitRegistration> units_;
    bool ran_ = false;
};

// Names of the libraries whose tables have run, in the order they ran.
const std::vector<std::string>& registeredLibraries();

} // namespace lumetra
