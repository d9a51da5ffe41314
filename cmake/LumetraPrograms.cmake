# lumetra_programs: what scripts/run builds, the programs and the effect bundles, and no test,
# benchmark or fuzz target. Two lists in the build tree let scripts/check-programs prove it on
# a fresh tree: lumetra-programs.txt (the files the target must make) and
# lumetra-test-programs.txt (the files it must not).

# The programs a user runs; a name whose folder has not landed is skipped.
set(LUMETRA_PROGRAMS lumetra lumetra-cli lumetra-demo-inputs lumetra-tone ui-demo lumetra-skin-demo zovhost-test)

# lumetra_collect_targets(<dir> <out>): every target defined in <dir> and below but interface
# libraries (which build nothing).
function(lumetra_collect_targets dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(kept "")
    foreach(target IN LISTS found)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND kept ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        lumetra_collect_targets(${sub} below)
        list(APPEND kept ${below})
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(lumetra_define_programs_target)
    set(programs "")
    foreach(name IN LISTS LUMETRA_PROGRAMS)
        if(TARGET ${name})
            list(APPEND programs ${name})
        endif()
    endforeach()
    # The effect bundles, but not the bundles that tests build as fixtures.
    get_property(bundles GLOBAL PROPERTY LUMETRA_ZOV_BUNDLES)
    foreach(bundle IN LISTS bundles)
        get_target_property(dir ${bundle} SOURCE_DIR)
        if(NOT dir MATCHES "/(tests|bench|fuzz)(/|$)")
            list(APPEND programs ${bundle})
        endif()
    endforeach()
    add_custom_target(lumetra_programs)
    if(programs)
        add_dependencies(lumetra_programs ${programs})
    endif()

    # Test side: every test, benchmark and fuzz program the helpers made, and every
    # executable or loadable module defined in a tests, bench or fuzz folder (fixtures).
    get_property(test_side GLOBAL PROPERTY LUMETRA_TEST_SIDE_TARGETS)
    lumetra_collect_targets(${CMAKE_SOURCE_DIR} all)
    foreach(target IN LISTS all)
        get_target_property(type ${target} TYPE)
        get_target_property(dir ${target} SOURCE_DIR)
        if(type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|STATIC_LIBRARY)$"
           AND dir MATCHES "/(tests|bench|fuzz)(/|$)")
            list(APPEND test_side ${target})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES test_side)
    set(made "")
    foreach(target IN LISTS test_side)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "OBJECT_LIBRARY")
            string(APPEND made "$<TARGET_FILE:${target}>\n")
        endif()
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/lumetra-test-programs.txt CONTENT "${made}")
    set(made "")
    foreach(target IN LISTS programs)
        string(APPEND made "$<TARGET_FILE:${target}>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/lumetra-programs.txt CONTENT "${made}")
endfunction()
