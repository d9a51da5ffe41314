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
