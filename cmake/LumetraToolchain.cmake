# Compiler launcher, linker and sanitizer settings shared by every target.

find_program(LUMETRA_CCACHE ccache)
if(LUMETRA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${LUMETRA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${LUMETRA_CCACHE})
endif()

find_program(LUMETRA_LLD ld.lld)
if(LUMETRA_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra -fno-strict-aliasing)
# clang (measured for the sanitizer trees): the GCC warning groups that the sources' pragmas name
# are unknown to it, and its -Wall hides-an-overload warning is not in GCC 12's, whose set CI holds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-Wno-unknown-warning-option -Wno-overloaded-virtual)
endif()
# A module (a plug-in or component bundle) links every symbol it uses, so that one missing fails
# its link rather than its load. clang links a sanitizer's runtime into the program alone, whose
# copy a sanitized module's calls reach when it is loaded.
set(LUMETRA_MODULE_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (LUMETRA_SANITIZE OR LUMETRA_FUZZ))
    set(LUMETRA_MODULE_NO_UNDEFINED "")
endif()
# -DLUMETRA_WERROR=ON compiles with -Werror; CI instead fails a build whose output warns
# (scripts/env.sh), which keeps its compile commands those of the shared cache.
option(LUMETRA_WERROR "Treat compiler warnings as errors" OFF)
if(LUMETRA_WERROR)
    add_compile_options(-Werror)
endif()

# LUMETRA_SANITIZE: "address" (ASan + UBSan), "thread" (TSan) or empty.
set(LUMETRA_SANITIZE "" CACHE STRING "Sanitizer set: address, thread or empty")
# The optimised tree links its programs from static archives, as many at once as the build has
# jobs: lld's own threads only added processor time there (a benchmark's link 0.22 CPU s with
# them, 0.13 without, the same bytes out).
if(LUMETRA_LLD AND NOT LUMETRA_SANITIZE AND NOT LUMETRA_FUZZ)
    add_link_options(-Wl,--threads=1)
endif()
# The optimised tree gives each function and datum a section of its own, so that a program's
# link can drop what nothing reaches and lay out what a short command runs side by side
# (lumetra_program_layout, cmake/LumetraProgramLayout.cmake).
if(NOT LUMETRA_SANITIZE AND NOT LUMETRA_FUZZ)
    add_compile_options(-ffunction-sections -fdata-sections)
endif()
# The sanitizer trees keep line tables and function names only (-g1): that is all their reports
# need, and full debug information costs compile and link time and disk in every unit.
# -DLUMETRA_DEBUG_INFO=-g gives a debugger the whole view.
set(LUMETRA_DEBUG_INFO "-g1" CACHE STRING "Debug information of the sanitizer trees")
if(LUMETRA_SANITIZE)
    foreach(lang C CXX)
        foreach(config DEBUG RELWITHDEBINFO)
            string(REGEX REPLACE "(^| )-g( |$)" "\\1${LUMETRA_DEBUG_INFO}\\2" CMAKE_${lang}_FLAGS_${config}
                   "${CMAKE_${lang}_FLAGS_${config}}")
        endforeach()
    endforeach()
endif()
# The address-sanitizer tree compiles the libraries whose code the tests spend most time in (HOT,
# lumetra_library_opt) at LUMETRA_SANITIZER_LIBRARY_OPT and every other unit unoptimised.
# -DLUMETRA_SANITIZER_LIBRARY_OPT=-O0 (or empty) gives a debugger those libraries' every variable.
if(LUMETRA_SANITIZE STREQUAL "address")
    set(LUMETRA_SANITIZER_LIBRARY_OPT "-O1" CACHE STRING "Optimisation of the address-sanitizer tree's libraries")
endif()
if(LUMETRA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # clang's function-type check compares type records per module, and a module's hidden copy
    # never matches the program's: it traps on every call through a pointer a dlopen'ed bundle
    # gave. GCC has no such check, so leaving it out keeps the checks the GCC tree made.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-fno-sanitize=function)
    endif()
    # The sanitizers' metadata makes these executables large; linking them position
    # dependent drops their relative relocations and compressing the debug sections
    # shrinks the rest, about 40 % in all, so that several trees fit on one disk.
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie -Wl,--compress-debug-sections=zlib")
elseif(LUMETRA_SANITIZE STREQUAL "thread")
    # -O1, as the sanitizer's own guidance has it: a fifth less compile time than -O2, and the
    # instrumented code is no less checked.
    foreach(lang C CXX)
        string(REGEX REPLACE "(^| )-O2( |$)" "\\1-O1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO
               "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    endforeach()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# A fuzzing tree (LUMETRA_FUZZ, see lumetra_fuzz) gives every library libFuzzer's coverage
# and the sanitizers, not only the fuzz entry: the fuzzer would otherwise search blind,
# and faults in the readers would pass unseen.
if(LUMETRA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The sanitizer tree links its libraries shared: each of its ~300 test and fuzz programs would
# otherwise carry its own copy of every library it uses and of the sanitizers' metadata (about
# 100 MB a program, 30 GB a tree), and the links were most of a warm build's time.
if(LUMETRA_SANITIZE STREQUAL "address")
    set(LUMETRA_LIBRARY_KIND_DEFAULT SHARED)
else()
    set(LUMETRA_LIBRARY_KIND_DEFAULT STATIC)
endif()
set(LUMETRA_LIBRARY_KIND ${LUMETRA_LIBRARY_KIND_DEFAULT} CACHE STRING "How the project's libraries are linked: STATIC or SHARED")

# The optimised programs carry the C++ library they use: binding the shared one's symbols was
# a ninth of a short command's start (lumetra-cli info: 14.2 M instructions, 12.3 M with it
# inside). Only where every project library is inside the program too: a shared project
# library would bring the shared C++ library beside it. What a program opens later (plug-ins,
# codecs, the time and pitch library) takes the shared one behind C interfaces. The unwinder
# the C++ library throws through comes inside too, which saves the loader a library
# (libgcc_s: its open, mappings and relocations, about a twentieth of `info`'s start).
if(LUMETRA_LIBRARY_KIND STREQUAL "STATIC" AND NOT LUMETRA_SANITIZE AND NOT LUMETRA_FUZZ)
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -static-libstdc++ -static-libgcc")
endif()

# How a process of the shared tree finds and binds its ~160 project libraries. Its start was
# about half the loader's: every library searched for through every other's folder (some 16,000
# failed opens a program test) and every symbolic relocation looked up along 320 objects.
#   LUMETRA_SHARED_LIBRARY_DIR: one folder for all of them, so that a program's search path is
#     one folder long (empty: each beside its own sources' build folder).
#   LUMETRA_SHARED_LIBRARY_LINK_OPTIONS: a library binds its own non-inline functions itself.
#     Each such function has one definition in a process, which no program replaces (the
#     check `shared_library_binding` fails if one does), so every call and address is the same;
#     inline functions and all data (a static local of an inline function, a vtable, a type's
#     information) are still resolved once for the whole process.
if(LUMETRA_LIBRARY_KIND STREQUAL "SHARED")
    set(LUMETRA_SHARED_LIBRARY_DIR "${CMAKE_BINARY_DIR}/lib" CACHE PATH
        "Folder of the project's shared libraries (empty: beside each library's sources)")
    set(LUMETRA_SHARED_LIBRARY_LINK_OPTIONS_DEFAULT "")
    if(LUMETRA_LLD)
        set(LUMETRA_SHARED_LIBRARY_LINK_OPTIONS_DEFAULT "-Wl,-Bsymbolic-non-weak-functions")
    endif()
    set(LUMETRA_SHARED_LIBRARY_LINK_OPTIONS "${LUMETRA_SHARED_LIBRARY_LINK_OPTIONS_DEFAULT}" CACHE STRING
        "Link options of the project's shared libraries")
endif()
