# Helpers that give every library, test, benchmark and fuzz target the same shape.

# lumetra_library(<name> SOURCES ... [DEPS ...] [PIC] [SEPARATE] [HOT])
# A library lumetra_<name> (LUMETRA_LIBRARY_KIND); includes are written from the source root.
# SEPARATE: its files are never batched into shared units. A static archive whose files call
# what each program defines (a plug-in's entry and presets) must stay one object a file, so
# that a program linking a few of them does not pull in the others' undefined calls.
# HOT: the tests spend much of their time in its code (lumetra_library_opt).
function(lumetra_library name)
    cmake_parse_arguments(ARG "PIC;SEPARATE;HOT" "" "SOURCES;DEPS" ${ARGN})
    add_library(lumetra_${name} ${LUMETRA_LIBRARY_KIND} ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY LUMETRA_LIBRARIES ${name})
    target_include_directories(lumetra_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(lumetra_${name} PUBLIC ${ARG_DEPS})
    if(ARG_PIC)
        set_target_properties(lumetra_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    if(LUMETRA_LIBRARY_KIND STREQUAL "SHARED")
        if(LUMETRA_SHARED_LIBRARY_DIR)
            set_target_properties(lumetra_${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LUMETRA_SHARED_LIBRARY_DIR})
        endif()
        target_link_options(lumetra_${name} PRIVATE ${LUMETRA_SHARED_LIBRARY_LINK_OPTIONS})
    endif()
    set(kind plain)
    if(ARG_PIC OR LUMETRA_LIBRARY_KIND STREQUAL "SHARED")
        set(kind pic)
    endif()
    if(ARG_HOT AND LUMETRA_SANITIZER_LIBRARY_OPT)
        lumetra_library_opt(lumetra_${name})
        string(APPEND kind _opt)
    endif()
    lumetra_library_pch(lumetra_${name} ${kind})
    if(NOT ARG_SEPARATE)
        lumetra_library_unity(lumetra_${name})
    endif()
    # The header check's keys read the flags of the imported targets it links where they are seen.
    # (A deferred call's arguments are read when it runs, so the name is written into it now.)
    if(LUMETRA_HEADER_CHECK)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL lumetra_header_check_note_links [[lumetra_${name}]])")
    endif()
endfunction()

# lumetra_opened_at_first_use(<library> <library file>...): <library> is compiled against these
# system libraries but opens them with dlopen when first needed (FDynamicLibrary and the like),
# so that a program which never needs them maps none of them. The address-sanitizer tree links
# them into every program and library that links <library> instead, so that they load at the
# program's start: opened later, they and what they bring in (under the movie libraries the
# TLS, image and codec libraries) get thread storage allocated at run time, which clang 14's
# leak checker misreads at exit ("Tracer caught signal 11"). The files are the development
# links, whose names (the major versions) are those the code opens, so the code is the same
# in every tree: a dlopen of a library already loaded returns it. The test programs that
# depend on it are told by LUMETRA_LIBRARIES_LOADED_AT_START.
function(lumetra_opened_at_first_use library)
    if(NOT LUMETRA_SANITIZE STREQUAL "address" OR NOT ARGN)
        return()
    endif()
    # One flag for the lot: the linker keeps each (the programs that link their libraries'
    # objects link with --as-needed, and nothing calls these directly), and CMake keeps one
    # item whole and in place where separate flags could be merged across libraries.
    list(JOIN ARGN "," files)
    target_link_libraries(${library} INTERFACE "-Wl,--push-state,--no-as-needed,${files},--pop-state")
endfunction()

# lumetra_library_opt(<target>): the address-sanitizer tree compiles a HOT library's code at
# LUMETRA_SANITIZER_LIBRARY_OPT (-O1; cmake/LumetraToolchain.cmake), with the same sanitizers and
# options as every other unit. -O1 makes a sanitized library unit about 2.4 times as dear to
# compile, so it pays only where the tests spend their time: the engine (mixing, conversion,
# split rendering), the raster core and drawing under every window test, and the waveform images
# take the tests' CPU from 1,623 to 1,280 s for 55 s more of cold compile. Every library at -O1
# would take it to 1,039 s but cost about 850 s more to compile.
function(lumetra_library_opt target)
    if(LUMETRA_SANITIZER_LIBRARY_OPT)
        target_compile_options(${target} PRIVATE ${LUMETRA_SANITIZER_LIBRARY_OPT})
    endif()
endfunction()

# Every test program compiles against one precompiled header per tree (GoogleTest, GoogleMock and
# the standard headers most tests use): parsing them was about half of a test unit's compile
# time. One shared header rather than one per program, because a sanitized header is >100 MB.
# LUMETRA_PCH=OFF compiles every test unit on its own. The optimised tree builds without it:
# there GCC 12 reports false -Warray-bounds overflows in inlined std::string copies of units
# that use the precompiled header, which the same units compiled whole do not.
if(LUMETRA_SANITIZE)
    option(LUMETRA_PCH "Precompile the test programs' common headers" ON)
else()
    option(LUMETRA_PCH "Precompile the test programs' common headers" OFF)
endif()
set(LUMETRA_TEST_PCH_HEADERS
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <sstream> <string> <thread> <vector>)

# The options every test unit gets, which the shared header must be built with too.
function(lumetra_test_options target)
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    # SDL2's flags define _REENTRANT (as -pthread does), which the C library's headers test:
    # with the precompiled header every test unit defines it, so the one header fits them all.
    if(LUMETRA_PCH)
        target_compile_definitions(${target} PRIVATE _REENTRANT)
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    # The dynamic-type check instruments every member access and cast: about a tenth of a
    # sanitized test unit's compile time (a third of one compiled without the precompiled header).
    # The test code goes without it; the libraries they test keep it, with every other check of
    # the undefined-behaviour sanitizer.
    # The test code's other undefined-behaviour checks trap where they fail instead of calling the
    # sanitizer's reporter, whose per-check location and type records made a test unit's compile
    # a sixth longer and its object twice the size; ASan reports the trap with its stack
    # (cmake/testmain/SanitizerOptions.cpp). The libraries keep the reporter and its messages.
    if(LUMETRA_SANITIZE STREQUAL "address")
        target_compile_options(${target} PRIVATE -fno-sanitize=vptr -fsanitize-undefined-trap-on-error)
    endif()
endfunction()

function(lumetra_test_pch target)
    if(NOT LUMETRA_PCH)
        return()
    endif()
    if(NOT TARGET lumetra_test_pch)
        add_library(lumetra_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/TestPch.cpp)
        lumetra_test_options(lumetra_test_pch)
        target_precompile_headers(lumetra_test_pch PRIVATE ${LUMETRA_TEST_PCH_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM lumetra_test_pch)
endfunction()

# The libraries compile against a precompiled header of the standard headers most of their units
# include (cmake/pch/LibraryPch.h; LUMETRA_LIBRARY_PCH): parsing those was most of a library unit's
# time. One per kind of code (position-independent or not, HOT or not), since a header fits only
# units compiled as it was; a unit whose own options differ from its library's says
# SKIP_PRECOMPILE_HEADERS; the kinds are plain, pic (each with _opt for HOT libraries), module
# (position-independent with hidden symbols, for the optimised tree's effect bundles) and bench
# (plain, for the benchmarks). The ThreadSanitizer tree compiles its libraries without it, and so is
# the tree where a library file compiled alone or first in its batch shows that it includes the
# standard headers it uses: there the header would save about 0.6 CPU s a unit, less than the 1.0 s
# that compiling each of those files apart to keep that check would cost. (With it, GCC 12 there
# also reports a false -Warray-bounds in std::string's operator+ on a temporary, inlined at -O1,
# which the same units compiled whole do not.) Its header check compiles every library header
# without it: cmake/LumetraHeaderCheck.cmake.
if(LUMETRA_SANITIZE STREQUAL "thread")
    option(LUMETRA_LIBRARY_PCH "Precompile the libraries' common standard headers" OFF)
else()
    option(LUMETRA_LIBRARY_PCH "Precompile the libraries' common standard headers" ON)
endif()
function(lumetra_library_pch target kind)
    if(NOT LUMETRA_LIBRARY_PCH)
        return()
    endif()
    set(pch lumetra_library_pch_${kind})
    if(NOT TARGET ${pch})
        add_library(${pch} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/LibraryPch.cpp)
        target_include_directories(${pch} PRIVATE ${CMAKE_SOURCE_DIR})
        target_compile_definitions(${pch} PRIVATE _REENTRANT)
        if(kind MATCHES "^pic" OR kind STREQUAL "module")
            set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        endif()
        # A header fits only units compiled at its own optimisation.
        if(kind MATCHES "_opt$")
            lumetra_library_opt(${pch})
        endif()
        # A loadable module's code (the effect bundles) also hides its symbols and inlines.
        if(kind STREQUAL "module")
            set_target_properties(${pch} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
        endif()
        # The benchmarks' also holds the benchmark library's header, which every benchmark file
        # includes (so a file that uses a standard header this one lacks still has to include it).
        set(headers ${CMAKE_SOURCE_DIR}/cmake/pch/LibraryPch.h)
        if(kind STREQUAL "bench")
            target_link_libraries(${pch} PRIVATE benchmark::benchmark)
            list(APPEND headers <benchmark/benchmark.h>)
        endif()
        target_precompile_headers(${pch} PRIVATE ${headers})
    endif()
    # As the test units do: the header was made with it (SDL2's flags set it in some libraries).
    target_compile_definitions(${target} PRIVATE _REENTRANT)
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# How ctest runs a test program. A sanitized process takes about 0.2 s of processor time to
# start, ten times what the cases of a small program need together, so each program's cases run
# in one process per shard of about LUMETRA_TEST_CASES_PER_SHARD cases (GoogleTest's own
# sharding), named PROGRAM or PROGRAM/K-of-N; a failure's output names its case, and one case
# runs alone with GTEST_FILTER=Suite.Case ctest -R PROGRAM (or the program's --gtest_filter).
# LUMETRA_TEST_PER_PROGRAM=OFF makes every case a ctest test of its own, in its own process.
# A program whose cases are slow on their own (each starts processes of its own) says
# CASES_PER_SHARD, so its shards spread over the processors instead of running in one line.
option(LUMETRA_TEST_PER_PROGRAM "Run a test program's cases in one process per shard" ON)
set(LUMETRA_TEST_CASES_PER_SHARD 40 CACHE STRING "Cases per test process with LUMETRA_TEST_PER_PROGRAM")
# A program that asks for fewer cases a shard than this (each case needs a fresh process) gets
# shards of this many cases instead, and its main runs each case in a child forked before any
# case ran (cmake/testmain/TestMain.cpp): the case still starts as a fresh process, while the
# sanitized program's own start (about a CPU second: its shared libraries' relocations and
# sanitizer globals) is paid once a shard. 0 gives each such case a process started afresh.
set(LUMETRA_TEST_FORKED_CASES_PER_SHARD 4 CACHE STRING "Cases of a forking shard (0: a fresh process a case)")

# Tests see no LV2 plug-in unless they install their own: the "LV2" shell in the build tree's
# plug-ins would otherwise make every scan depend on, and examine, what the machine has installed.
# Its scan cache stays in the build tree too.
set(LUMETRA_TEST_LV2_PATH ${CMAKE_BINARY_DIR}/test-lv2)
file(MAKE_DIRECTORY ${LUMETRA_TEST_LV2_PATH})
# Every test process's environment: its scratch folder and the plug-in folders it may scan.
set(LUMETRA_TEST_ENVIRONMENT "LUMETRA_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;LV2_PATH=${LUMETRA_TEST_LV2_PATH};XDG_CACHE_HOME=${LUMETRA_TEST_LV2_PATH}-cache")

# lumetra_source_cases(<out> <source>...): the GoogleTest case lines of the sources, in their order
# (a source that does not exist yet, a generated one, has none): what a program's shards are
# counted from, and what lumetra_test_costs finds a case's shard by.
function(lumetra_source_cases out)
    set(all "")
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE)
        if(EXISTS ${path})
            file(STRINGS ${path} found REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
            list(APPEND all ${found})
        endif()
    endforeach()
    set(${out} "${all}" PARENT_SCOPE)
endfunction()

# (command: the program and its arguments, as a list)
function(lumetra_test_shards name labels per_shard extra_environment command)
    lumetra_source_cases(found ${ARGN})
    list(LENGTH found cases)
    math(EXPR shards "(${cases} + ${per_shard} - 1) / ${per_shard}")
    if(shards LESS 1)
        set(shards 1)
    endif()
    set(environment "${LUMETRA_TEST_ENVIRONMENT}${extra_environment}")
    if(shards EQUAL 1)
        add_test(NAME ${name} COMMAND ${command})
        set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}")
        return()
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        math(EXPR shown "${index} + 1")
        set(test ${name}/${shown}-of-${shards})
        add_test(NAME ${test} COMMAND ${command})
        set_tests_properties(${test} PROPERTIES LABELS "${labels}" ENVIRONMENT
            "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()

# lumetra_test_support(<file> [DEPS ...] [DEFINITIONS ...])
# A support source that many test programs list (a scene, a window test's helpers) compiles once:
# every program that lists it, wherever declared, takes its object from the library
# lumetra_support_<stem> instead of compiling the file again (lumetra_support_finish). The file
# must compile the same for all of them: what it needs comes from DEPS and DEFINITIONS, never
# from the program.
function(lumetra_test_support file)
    cmake_parse_arguments(ARG "" "" "DEPS;DEFINITIONS" ${ARGN})
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(stem ${path} NAME_WE)
    set(library lumetra_support_${stem})
    add_library(${library} OBJECT ${path})
    lumetra_test_options(${library})
    lumetra_test_pch(${library})
    target_link_libraries(${library} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${library} PRIVATE ${ARG_DEFINITIONS})
    set_property(GLOBAL PROPERTY LUMETRA_SUPPORT_OF_${path} ${library})
endfunction()

# lumetra_take_support(<target>): the target's support sources come from their libraries once
# configuration ends, so a program may list a support file declared in a folder after its own.
function(lumetra_take_support target)
    set_property(GLOBAL APPEND PROPERTY LUMETRA_SUPPORT_USERS ${target})
endfunction()

# Called by the top-level list before the unity batches are made.
function(lumetra_support_finish)
    get_property(targets GLOBAL PROPERTY LUMETRA_SUPPORT_USERS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        set(kept "")
        set(libraries "")
        foreach(source IN LISTS sources)
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
            get_property(library GLOBAL PROPERTY LUMETRA_SUPPORT_OF_${path})
            if(library)
                list(APPEND libraries ${library})
            else()
                list(APPEND kept ${source})
            endif()
        endforeach()
        if(libraries)
            set_property(TARGET ${target} PROPERTY SOURCES ${kept})
            target_link_libraries(${target} PRIVATE ${libraries})
        endif()
    endforeach()
endfunction()

# lumetra_registration(<program> <var> fn ...): a generated source, named in <var>, whose
# lumetraRegisterLibraries() calls the registration tables in the order given (layer order). The
# program's main is one object for every program (cmake/testmain), so this is all that is
# compiled for each.
function(lumetra_registration name var)
    set(decls "")
    set(calls "")
    foreach(fn IN LISTS ARGN)
        string(APPEND decls "namespace lumetra { void ${fn}(); }\n")
        string(APPEND calls "    lumetra::${fn}();\n")
    endforeach()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_register.cpp)
    file(GENERATE OUTPUT ${source} CONTENT
"// Generated: the registration tables of the libraries ${name} links.
${decls}
void lumetraRegisterLibraries()
{
${calls}}
")
    # A few declarations and calls: loading the tests' precompiled header (over 100 MB sanitized)
    # took a sanitized tree 0.6 CPU s a program, sixty times the compile itself.
    set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set(${var} ${source} PARENT_SCOPE)
endfunction()

# lumetra_main_object(<program> <library> <file>): links the shared main, compiled once a tree.
function(lumetra_main_object name library file)
    if(NOT TARGET ${library})
        set(LUMETRA_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
        configure_file(${CMAKE_SOURCE_DIR}/cmake/testmain/TestHome.cpp.in ${CMAKE_BINARY_DIR}/testmain/TestHome.cpp @ONLY)
        add_library(${library} OBJECT ${CMAKE_SOURCE_DIR}/cmake/testmain/${file} ${CMAKE_BINARY_DIR}/testmain/TestHome.cpp)
        set_source_files_properties(${CMAKE_BINARY_DIR}/testmain/TestHome.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        if(LUMETRA_SANITIZE STREQUAL "address")
            target_sources(${library} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/testmain/SanitizerOptions.cpp)
        endif()
        lumetra_test_options(${library})
        lumetra_test_pch(${library})
    endif()
    target_link_libraries(${name} PRIVATE ${library})
endfunction()

# lumetra_test_executable(<name> <sources> <deps> <register> <main library> <main file>): the
# executable of a test program or twin.
function(lumetra_test_executable name sources deps register main_library main_file)
    lumetra_registration(${name} main_src ${register})
    add_executable(${name} ${sources} ${main_src})
    lumetra_take_support(${name})
    set_property(GLOBAL APPEND PROPERTY LUMETRA_TEST_SIDE_TARGETS ${name})
    target_link_libraries(${name} PRIVATE ${deps})
    lumetra_test_options(${name})
    lumetra_test_pch(${name})
    lumetra_main_object(${name} ${main_library} ${main_file})
    lumetra_unity(${name})
endfunction()

# lumetra_test_program(<program> [DEPS ...] [REGISTER fn ...])
# One executable for the cases of several tests (lumetra_test ... PROGRAM <program>), which would
# otherwise each compile and link a program of their own around a file or two: their files
# compile in shared units, which parse the headers they have in common and instantiate their
# templates once (sixteen of the program tests' programs compiled in 13 CPU s as one unit, against
# 31 apart). Each test still runs only its own cases, in processes of its own: ctest gives the
# program a filter of the suites its files declare (so one case of it runs with the program's own
# --gtest_filter=Suite.Case, not GTEST_FILTER). A suite belongs to one test; the test
# <program>_cases fails when a case of the program is run by no test or by two.
function(lumetra_test_program program)
    cmake_parse_arguments(ARG "" "" "DEPS;REGISTER" ${ARGN})
    lumetra_test_executable(${program} "" "${ARG_DEPS}" "${ARG_REGISTER}" lumetra_test_main TestMain.cpp)
    lumetra_program_cases(${program})
endfunction()

# lumetra_twin_program(<program> [DEPS ...] [REGISTER fn ...]): the same for SDL2 twins
# (lumetra_sdl_twin ... PROGRAM <program>); a twin's CASES still choose which of its cases run.
function(lumetra_twin_program program)
    cmake_parse_arguments(ARG "" "" "DEPS;REGISTER" ${ARGN})
    lumetra_test_executable(${program} "" "${ARG_DEPS};lumetra_ui_test_support" "${ARG_REGISTER}"
                            lumetra_twin_main TwinMain.cpp)
    lumetra_program_cases(${program})
endfunction()

# The test <program>_cases: every case of a shared program belongs to one test's suites, and its
# files can share a program (cmake/test_cases.py).
function(lumetra_program_cases program)
    set_property(TARGET ${program} PROPERTY LUMETRA_PROGRAM_TESTS "")
    add_test(NAME ${program}_cases
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/test_cases.py check $<TARGET_FILE:${program}>
            "$<TARGET_PROPERTY:${program},LUMETRA_PROGRAM_TESTS>"
            --sources "$<TARGET_PROPERTY:${program},LUMETRA_PROGRAM_SOURCES>"
        COMMAND_EXPAND_LISTS)
    set_tests_properties(${program}_cases PROPERTIES LABELS build ENVIRONMENT
        "${LUMETRA_TEST_ENVIRONMENT}")
endfunction()

# lumetra_program_take(<program> <test> <out> source...): the shared program compiles the test's
# files (once each); <out> is the filter of the suites they declare, which the test owns.
function(lumetra_program_take program test out)
    get_target_property(present ${program} SOURCES)
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE)
        if(NOT path IN_LIST present)
            target_sources(${program} PRIVATE ${path})
            set_property(TARGET ${program} APPEND PROPERTY LUMETRA_PROGRAM_SOURCES ${path})
            list(APPEND present ${path})
        endif()
    endforeach()
    lumetra_test_filter(filter ${ARGN})
    set_property(TARGET ${program} APPEND PROPERTY LUMETRA_PROGRAM_TESTS "${test}=${filter}")
    set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# lumetra_test_filter(<out> source...): a GoogleTest filter of the suites the files declare, with
# their parameterised and typed forms (Prefix/Suite.Case/N, Suite/N.Case).
function(lumetra_test_filter out)
    set(suites "")
    foreach(source IN LISTS ARGN)
        get_filename_component(path ${source} ABSOLUTE)
        file(STRINGS ${path} found REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z_0-9]+")
        foreach(line IN LISTS found)
            string(REGEX REPLACE "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z_0-9]+).*$" "\\1" suite "${line}")
            list(APPEND suites ${suite})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    set(patterns "")
    foreach(suite IN LISTS suites)
        list(APPEND patterns "${suite}.*" "${suite}/*" "*/${suite}.*" "*/${suite}/*")
    endforeach()
    list(JOIN patterns ":" filter)
    set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# lumetra_test(<name> LABELS ... SOURCES ... [DEPS ...] [REGISTER fn ...] [TSAN] [CASES_PER_SHARD n]
#              [PROGRAM program])
# One GoogleTest executable. Its main calls the named registration tables (in the order
# given, which must be layer order) before any test runs. TSAN marks it for the
# ThreadSanitizer tree (scripts/test tsan). PROGRAM: the cases compile into that shared program
# (lumetra_test_program, which has the DEPS and REGISTER) and run from it, filtered to their suites.
function(lumetra_test name)
    cmake_parse_arguments(ARG "TSAN" "CASES_PER_SHARD;PROGRAM" "LABELS;SOURCES;DEPS;REGISTER" ${ARGN})
    if(NOT ARG_CASES_PER_SHARD)
        set(ARG_CASES_PER_SHARD ${LUMETRA_TEST_CASES_PER_SHARD})
    endif()
    set(command ${name})
    set(filter "")
    if(ARG_PROGRAM)
        if(NOT TARGET ${ARG_PROGRAM} OR ARG_DEPS OR ARG_REGISTER OR ARG_TSAN)
            message(FATAL_ERROR "lumetra_test(${name}): PROGRAM names a lumetra_test_program declared "
                                "before, which has the DEPS and REGISTER (and no TSAN test shares one)")
        endif()
        lumetra_program_take(${ARG_PROGRAM} ${name} filter ${ARG_SOURCES})
        set(command ${ARG_PROGRAM} --gtest_filter=${filter})
    else()
        lumetra_test_executable(${name} "${ARG_SOURCES}" "${ARG_DEPS}" "${ARG_REGISTER}" lumetra_test_main TestMain.cpp)
    endif()
    set(labels ${ARG_LABELS})
    if(ARG_TSAN)
        list(APPEND labels tsan)
        set_property(GLOBAL APPEND PROPERTY LUMETRA_TSAN_TESTS ${name})
    endif()
    if(LUMETRA_TEST_PER_PROGRAM)
        set(per_shard ${ARG_CASES_PER_SHARD})
        set(fork_environment "")
        # The JACK and timing tests run a few at a time on slots of their own (scripts/test) and
        # cost their waits for a server's periods, not their start: each case a shard of its
        # own spreads them over the slots, where four in a line made the phase's longest shard.
        set(waits OFF)
        if("jack" IN_LIST labels OR "timing" IN_LIST labels)
            set(waits ON)
        endif()
        if(NOT waits AND LUMETRA_TEST_FORKED_CASES_PER_SHARD GREATER per_shard)
            set(per_shard ${LUMETRA_TEST_FORKED_CASES_PER_SHARD})
            set(fork_environment ";LUMETRA_TEST_FORK_CASES=1")
        endif()
        lumetra_test_shards(${name} "${labels}" ${per_shard} "${fork_environment}" "${command}" ${ARG_SOURCES})
        return()
    endif()
    set(discover_filter "")
    if(filter)
        set(discover_filter TEST_FILTER ${filter})
    endif()
    list(GET command 0 program)
    gtest_discover_tests(${program}
        ${discover_filter}
        PROPERTIES ENVIRONMENT "${LUMETRA_TEST_ENVIRONMENT}"
        TEST_LIST ${name}_TESTS
        DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests splits a list-valued property into separate arguments, so the
    # labels are set by a script that ctest includes after the discovered tests.
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_script}
        "if(${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# lumetra_test_costs(<name> SECONDS <s> | CASES <source> <case> <s> [<case> <s>]...)
# What a test of lumetra_test takes, for ctest to start the longest first (its COST): a fresh
# tree (CI's) has no timings of an earlier run, so ctest would start its JACK and timing tests
# in their order of declaration and one of the longest could start last, alone on the slots.
# SECONDS: the test runs in one process (one shard). CASES: a program of a case a shard
# (CASES_PER_SHARD 1) whose only source is <source>; each named case's shard gets its seconds.
# A case not found, or one GoogleTest may run in another order (a parameterised or typed
# case), stops the configure. Without LUMETRA_TEST_PER_PROGRAM the cases are ctest's own
# and no cost is set.
function(lumetra_test_costs name)
    if(NOT LUMETRA_TEST_PER_PROGRAM)
        return()
    endif()
    cmake_parse_arguments(ARG "" "SECONDS" "CASES" ${ARGN})
    if(DEFINED ARG_SECONDS)
        if(NOT TEST ${name})
            message(FATAL_ERROR "lumetra_test_costs: no test ${name} of one shard")
        endif()
        set_tests_properties(${name} PROPERTIES COST ${ARG_SECONDS})
        return()
    endif()
    list(POP_FRONT ARG_CASES source)
    lumetra_source_cases(found ${source})
    # GoogleTest shards its cases in the order they register: a source's order for plain ones.
    if(found MATCHES "(TEST_P|TYPED_TEST)\\(")
        message(FATAL_ERROR "lumetra_test_costs: ${source} has cases that register in another order")
    endif()
    set(cases "")
    foreach(line IN LISTS found)
        string(REGEX REPLACE "^[^(]*\\([^,]*,[ \t]*([A-Za-z0-9_]+)\\).*" "\\1" case "${line}")
        list(APPEND cases ${case})
    endforeach()
    list(LENGTH cases count)
    while(ARG_CASES)
        list(POP_FRONT ARG_CASES case seconds)
        list(FIND cases ${case} index)
        math(EXPR shown "${index} + 1")
        if(index LESS 0 OR NOT TEST ${name}/${shown}-of-${count})
            message(FATAL_ERROR "lumetra_test_costs: ${name} has no shard of its own for ${case}")
        endif()
        set_tests_properties(${name}/${shown}-of-${count} PROPERTIES COST ${seconds})
    endwhile()
endfunction()

# lumetra_benchmark(<name> SOURCES ... [DEPS ...]): built by every tree, run by hand
# from build/release. A sanitizer tree only compiles it: measurements come from the
# optimised tree, and each sanitized benchmark executable would cost as much disk as a
# test.
# -DLUMETRA_BENCHMARKS=OFF leaves them out: CI's sanitizer tree, since CI builds and runs every
# benchmark in the optimised tree (scripts/benchmarks).
option(LUMETRA_BENCHMARKS "Build the benchmarks" ON)
function(lumetra_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT benchmark_FOUND OR NOT LUMETRA_BENCHMARKS)
        return()
    endif()
    if(LUMETRA_SANITIZE)
        # The sanitizer trees only compile them, so that they keep compiling (they are built
        # and run in the optimised tree): uninstrumented, which saves a third of that time.
        add_library(${name} OBJECT ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
        set_property(GLOBAL APPEND PROPERTY LUMETRA_BENCHMARKS ${name})
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY LUMETRA_TEST_SIDE_TARGETS ${name})
    set_property(GLOBAL APPEND PROPERTY LUMETRA_BENCHMARKS ${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    # The libraries' header of standard headers with the benchmark library's: parsing them was
    # a third of an optimised benchmark unit's compile time.
    lumetra_library_pch(${name} bench)
endfunction()

include(GoogleTest)

# lumetra_fuzz(<name> LABELS ... SOURCES ... [DEPS ...] [CORPUS dir])
# A fuzz target (a file defining LLVMFuzzerTestOneInput). Normal trees link it with a
# driver that replays its seed corpus as a test; with -DLUMETRA_FUZZ=ON (clang) it is a
# real libFuzzer binary, run by scripts/fuzz NAME SECONDS.
option(LUMETRA_FUZZ "Build fuzz targets with libFuzzer (clang)" OFF)
function(lumetra_fuzz name)
    cmake_parse_arguments(ARG "" "CORPUS" "LABELS;SOURCES;DEPS" ${ARGN})
    if(LUMETRA_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        # scripts/fuzz starts from the checked-in seeds as well as its own corpus.
        if(ARG_CORPUS)
            file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${name} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
        endif()
    else()
        # One replay driver per tree, not one compile per fuzz target.
        if(NOT TARGET lumetra_fuzz_replay)
            add_library(lumetra_fuzz_replay OBJECT ${CMAKE_SOURCE_DIR}/cmake/fuzz/FuzzReplay.cpp)
        endif()
        add_executable(${name} ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE lumetra_fuzz_replay)
        # The libraries' header of standard headers: about half of a replay unit's compile time
        # was parsing them. (The fuzzing build above compiles each unit whole, so a unit that
        # uses a standard header it does not include still fails there.)
        lumetra_library_pch(${name} plain)
        set(corpus "")
        if(ARG_CORPUS)
            set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
        endif()
        add_test(NAME ${name} COMMAND ${name} ${corpus})
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS};fuzz")
    endif()
    set_property(GLOBAL APPEND PROPERTY LUMETRA_TEST_SIDE_TARGETS ${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# lumetra_sdl_twin(<name> SOURCES ... [DEPS ...] [REGISTER fn ...] [CASES Suite.Case ...] [PROGRAM program])
# The SDL2 twin of a headless UI test: a program that draws the same on the SDL2 backend and
# compares what the host window shows (SdlBackend::readBack) with the headless capture. It
# runs under Xvfb through run-with-display.sh; without a display it skips (exit 77) unless
# LUMETRA_REQUIRE_SMOKE is set, as CI sets it, which makes the skip a failure. With CASES each
# case (or "Suite.*", each suite) runs as a test of its own in a process of its own
# (<name>/<Case>): for twins whose programs need a process's first start before their second,
# and so that no one test holds more programs than its time-out allows on a loaded machine.
function(lumetra_sdl_twin name)
    cmake_parse_arguments(ARG "" "PROGRAM" "SOURCES;DEPS;REGISTER;CASES" ${ARGN})
    set(program ${name})
    set(all "")
    if(ARG_PROGRAM)
        if(NOT TARGET ${ARG_PROGRAM} OR ARG_DEPS OR ARG_REGISTER)
            message(FATAL_ERROR "lumetra_sdl_twin(${name}): PROGRAM names a lumetra_twin_program declared "
                                "before, which has the DEPS and REGISTER")
        endif()
        lumetra_program_take(${ARG_PROGRAM} ${name} all ${ARG_SOURCES})
        set(all --gtest_filter=${all})
        set(program ${ARG_PROGRAM})
    else()
        lumetra_test_executable(${name} "${ARG_SOURCES}" "${ARG_DEPS};lumetra_ui_test_support" "${ARG_REGISTER}"
                                lumetra_twin_main TwinMain.cpp)
    endif()
    set(tests "")
    if(ARG_CASES)
        foreach(case IN LISTS ARG_CASES)
            # "Suite.Case" runs as <name>/Case, "Suite.*" as <name>/Suite.
            if(case MATCHES "\\.\\*$")
                string(REGEX REPLACE "\\..*$" "" short "${case}")
            else()
                string(REGEX REPLACE "^.*\\." "" short "${case}")
            endif()
            add_test(NAME ${name}/${short}
                COMMAND ${CMAKE_SOURCE_DIR}/platform/ui/tests/run-with-display.sh $<TARGET_FILE:${program}>
                    --gtest_filter=${case})
            list(APPEND tests ${name}/${short})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/platform/ui/tests/run-with-display.sh $<TARGET_FILE:${program}> ${all})
        set(tests ${name})
    endif()
    set_tests_properties(${tests} PROPERTIES
        LABELS "ui;smoke"
        # The host's display libraries keep allocations until exit.
        ENVIRONMENT "${LUMETRA_TEST_ENVIRONMENT};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
        SKIP_RETURN_CODE 77
        # A twin runs its programs twice, on two backends; on a machine that runs every test at
        # once that took past two minutes. The bound is for a hang, not a measure of speed.
        TIMEOUT 300)
endfunction()
