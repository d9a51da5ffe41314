# Programs the tests start again and again, linked from their libraries' objects in the
# sanitizer tree.
#
# That tree links the project's libraries shared (see LumetraToolchain.cmake), and a sanitized
# program of some 65 shared libraries starts slowly: on every start the loader relocates about
# 160 MB of the sanitizers' data (6 million relocations) and looks up every symbol across the
# libraries, about a second of a `lumetra-cli` command that takes 1.4 s. The tests run such
# commands by the thousand. A program marked with lumetra_whole_program links the objects of
# its libraries instead, as the optimised trees link them from archives, and starts about three
# times faster. The libraries that a loadable module of the tree links (an effect bundle's
# drawing and text libraries) stay shared, so that the program and the modules it loads share
# one copy of each. -DLUMETRA_WHOLE_PROGRAMS=OFF links every program against the shared
# libraries.
option(LUMETRA_WHOLE_PROGRAMS "Link the programs the tests start from their libraries' objects" ON)

function(lumetra_whole_program target)
    if(LUMETRA_WHOLE_PROGRAMS AND LUMETRA_LIBRARY_KIND STREQUAL "SHARED")
        set_property(GLOBAL APPEND PROPERTY LUMETRA_WHOLE_PROGRAM_TARGETS ${target})
    endif()
endfunction()

# The project library an entry of a link list names (a library of this tree, not imported and
# not an interface library), or "".
function(_lumetra_linked_library item out)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${item}")
    set(found "")
    if(TARGET "${name}")
        get_target_property(imported ${name} IMPORTED)
        get_target_property(type ${name} TYPE)
        if(NOT imported AND type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            get_target_property(found ${name} ALIASED_TARGET)
            if(NOT found)
                set(found ${name})
            endif()
        endif()
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The project libraries below the entries of a link list, each once, nearest first.
function(_lumetra_link_closure entries libraries)
    set(seen "")
    set(queue ${entries})
    while(queue)
        list(POP_FRONT queue item)
        _lumetra_linked_library("${item}" library)
        if(library)
            if(NOT library IN_LIST seen)
                list(APPEND seen ${library})
                get_target_property(below ${library} LINK_LIBRARIES)
                if(below)
                    list(APPEND queue ${below})
                endif()
            endif()
        endif()
    endwhile()
    set(${libraries} ${seen} PARENT_SCOPE)
endfunction()

# Called once every target is defined.
function(lumetra_link_whole_programs)
    get_property(programs GLOBAL PROPERTY LUMETRA_WHOLE_PROGRAM_TARGETS)
    if(NOT programs)
        return()
    endif()
    # The libraries a loadable module links, and everything below them, stay shared.
    lumetra_collect_targets(${CMAKE_SOURCE_DIR} all)
    set(module_links "")
    foreach(target IN LISTS all)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "MODULE_LIBRARY")
            get_target_property(links ${target} LINK_LIBRARIES)
            if(links)
                list(APPEND module_links ${links})
            endif()
        endif()
    endforeach()
    _lumetra_link_closure("${module_links}" shared)

    foreach(program IN LISTS programs)
        get_target_property(links ${program} LINK_LIBRARIES)
        _lumetra_link_closure("${links}" libraries)
        foreach(library IN LISTS libraries)
            if(library IN_LIST shared)
                continue()
            endif()
            target_sources(${program} PRIVATE $<TARGET_OBJECTS:${library}>)
            # Objects a library takes from an object library are not among its own.
            get_target_property(sources ${library} SOURCES)
            foreach(source IN LISTS sources)
                if(source MATCHES "^\\$<TARGET_OBJECTS:")
                    target_sources(${program} PRIVATE ${source})
                endif()
            endforeach()
        endforeach()
        # The link still names the shared libraries, for what their users compile and link
        # with; a shared library whose every object the program holds is then not needed,
        # and is left out of the program's list.
        target_link_options(${program} PRIVATE -Wl,--as-needed)
        # ctest whole_program_<program>: the program loads no other project library.
        set(allowed "")
        foreach(library IN LISTS libraries)
            if(library IN_LIST shared)
                list(APPEND allowed "$<TARGET_FILE_NAME:${library}>")
            endif()
        endforeach()
        add_test(NAME whole_program_${program}
                 COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> "-DALLOWED=${allowed}"
                         -P ${CMAKE_SOURCE_DIR}/cmake/tests/WholeProgramCheck.cmake)
        set_tests_properties(whole_program_${program} PROPERTIES LABELS build)
    endforeach()
    # The check's own test: it fails on a test program, linked against the shared libraries.
    get_property(tests GLOBAL PROPERTY LUMETRA_TEST_SIDE_TARGETS)
    foreach(test IN LISTS tests)
        get_target_property(type ${test} TYPE)
        get_target_property(links ${test} LINK_LIBRARIES)
        _lumetra_link_closure("${links}" libraries)
        if(shared)
            list(REMOVE_ITEM libraries ${shared})
        endif()
        if(type STREQUAL "EXECUTABLE" AND libraries)
            add_test(NAME whole_program_check
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${test}> -DALLOWED=
                             -P ${CMAKE_SOURCE_DIR}/cmake/tests/WholeProgramCheck.cmake)
            set_tests_properties(whole_program_check PROPERTIES LABELS build
                                 PASS_REGULAR_EXPRESSION "loads[\n ]+liblumetra_[a-z0-9_]+[.]so")
            break()
        endif()
    endforeach()
endfunction()

# How far a project library is from the bottom of the graph: 0 for one that links no project
# library, else one more than the highest it links.
function(_lumetra_library_level library out)
    get_property(known GLOBAL PROPERTY _LUMETRA_LEVEL_${library} SET)
    if(NOT known)
        set(level 0)
        get_target_property(below ${library} LINK_LIBRARIES)
        foreach(item IN LISTS below)
            _lumetra_linked_library("${item}" next)
            if(next)
                _lumetra_library_level(${next} next_level)
                math(EXPR next_level "${next_level} + 1")
                if(next_level GREATER level)
                    set(level ${next_level})
                endif()
            endif()
        endforeach()
        set_property(GLOBAL PROPERTY _LUMETRA_LEVEL_${library} ${level})
    endif()
    get_property(level GLOBAL PROPERTY _LUMETRA_LEVEL_${library})
    set(${out} ${level} PARENT_SCOPE)
endfunction()

# Called once every target is defined. A program of the shared tree names its project
# libraries to the loader lowest first: the loader looks each symbol up along the libraries in
# that order, and most of a start's lookups are for what the lowest define (the base classes'
# type information that every undefined-behaviour check of a virtual call refers to), which
# were found after a hundred or more others. The order only chooses among several definitions
# of one symbol, which are only ever copies of an inline function, a template or their data: a
# non-inline function defined twice fails ctest shared_binding, a global defined twice fails
# AddressSanitizer's start (its one-definition check); and the program still comes first.
# -DLUMETRA_SHARED_LIBRARY_ORDER=OFF leaves the order the link gives.
option(LUMETRA_SHARED_LIBRARY_ORDER "Name a program's shared project libraries to the loader lowest first" ON)
function(lumetra_order_shared_libraries)
    if(NOT LUMETRA_SHARED_LIBRARY_ORDER OR NOT LUMETRA_LIBRARY_KIND STREQUAL "SHARED")
        return()
    endif()
    get_property(whole GLOBAL PROPERTY LUMETRA_WHOLE_PROGRAM_TARGETS)
    lumetra_collect_targets(${CMAKE_SOURCE_DIR} all)
    foreach(program IN LISTS all)
        get_target_property(type ${program} TYPE)
        if(NOT type STREQUAL "EXECUTABLE" OR program IN_LIST whole)
            continue()
        endif()
        get_target_property(links ${program} LINK_LIBRARIES)
        if(NOT links)
            continue()
        endif()
        _lumetra_link_closure("${links}" libraries)
        set(keyed "")
        foreach(library IN LISTS libraries)
            get_target_property(kind ${library} TYPE)
            if(kind STREQUAL "SHARED_LIBRARY")
                _lumetra_library_level(${library} level)
                string(LENGTH "${level}" digits)
                if(digits EQUAL 1)
                    set(level "0${level}")
                endif()
                list(APPEND keyed "${level}:${library}")
            endif()
        endforeach()
        list(SORT keyed)
        set(files "")
        foreach(entry IN LISTS keyed)
            string(REGEX REPLACE "^[0-9]+:" "" library "${entry}")
            list(APPEND files "$<TARGET_FILE:${library}>")
        endforeach()
        # Link options come before the objects and the link list, so these name the libraries
        # first; the link list's later mentions of them add nothing.
        if(files)
            target_link_options(${program} BEFORE PRIVATE ${files})
        endif()
    endforeach()
endfunction()
