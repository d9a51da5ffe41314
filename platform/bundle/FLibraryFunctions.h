#pragma once
// Fills a table of function pointers from system libraries opened at first use, so that a
// command that never needs them maps none of them. A table lists its functions once, by a
// list macro, and takes its slots and its walk over them from it:
//
//   #define SOXR_FUNCTIONS(X) X(soxr_create) X(soxr_delete)
//   struct Soxr {
//       SOXR_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
//       LUMETRA_LIBRARY_VISIT(SOXR_FUNCTIONS)
//   };
//   static const Soxr* soxr = FLibraryFunctions::open<Soxr>({"libsoxr.so.0"});
//
// Each function is taken from the first of the libraries that exports it. The libraries stay
// loaded for the process (FDynamicLibrary never closes by itself), so the functions stay
// callable after the loader is gone.

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/bundle/FDynamicLibrary.h"

// One slot of a table, typed after the function compiled against.
#define LUMETRA_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define LUMETRA_LIBRARY_VISIT_ONE(name) visit(#name, name);
// The table's walk over its slots by name, which FLibraryFunctions::fill() takes.
#define LUMETRA_LIBRARY_VISIT(LIST)                                                            \
    template <class Visit>                                                                     \
    void eachFunction(Visit&& visit)                                                           \
    {                                                                                          \
        LIST(LUMETRA_LIBRARY_VISIT_ONE)                                                        \
    }

namespace lumetra {

class FLibraryFunctions {
public:
    // Each library by its exact system file name, version included (FDynamicLibrary::SystemName).
    explicit FLibraryFunctions(std::initializer_list<const char*> fileNames);
    FLibraryFunctions(const FLibraryFunctions&) = delete;
    FLibraryFunctions& operator=(const FLibraryFunctions&) = delete;
    ~FLibraryFunctions();

    // The address of the exported symbol (a function or a variable) in the first library that
    // exports it; null when none does, and the name is kept among the missing.
    void* find(const char* name);

    // Every slot of the table set to its function, null where missing; true when every library
    // loaded and every function was found.
    template <class Table>
    bool fill(Table& table)
    {
        table.eachFunction([this](const char* name, auto& slot) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(find(name));
        });
        return whole();
    }

    // The table filled once, kept for the process (never freed: functions may be called to the
    // very end); null when a library or a function is missing, and then *error, if given, says
    // which (see error()).
    template <class Table>
    static const Table* open(std::initializer_list<const char*> fileNames, const char* what = "the library",
                             std::string* error = nullptr)
    {
        FLibraryFunctions functions(fileNames);
        auto table = std::make_unique<Table>();
        if (!functions.fill(*table)) {
            if (error)
                *error = functions.error(what);
            return nullptr;
        }
        return table.release();
    }

    bool whole() const { return missingLibraries_.empty() && missingFunctions_.empty(); }
    const std::vector<std::string>& missingLibraries() const { return missingLibraries_; }
    const std::vector<std::string>& missingFunctions() const { return missingFunctions_; }
    // What is missing, the libraries first, named after `what` ("the TLS library"):
    // "the TLS library (libgnutls.so.30) is not installed", or, with every library there,
    // "the TLS library installed lacks gnutls_init, gnutls_deinit"; "" when whole.
    std::string error(const char* what) const;

private:
    std::vector<std::unique_ptr<FDynamicLibrary>> libraries_;
    std::vector<std::string> missingLibraries_;
    std::vector<std::string> missingFunctions_;
};

} // namespace lumetra
