# How the optimised tree links the programs a user starts for a short command (lumetra-cli,
# lumetra), whose start is mostly the kernel's and the loader's work (`lumetra-cli info`: about
# 800 page faults, 93,000 relative relocations in 2.2 MB, 12 MB of code of which it runs a
# tenth, spread over all of it).
#   - Code nothing reaches is dropped (--gc-sections over the tree's per-function sections).
#   - The functions the short starts run (cmake/program-start-order.txt, made by
#     scripts/start-order) come first and side by side, so the kernel maps them in a few 64 KB
#     steps instead of faulting on most of the code.
#   - Relative relocations are packed (DT_RELR): the loader reads some kilobytes instead of
#     2.2 MB and applies them in a tight loop. Only where a probe program so linked starts.
# The program stays position independent with its read-only-after-relocation data, and the
# sanitizer and fuzzing trees link as before (their sections are not split).

set(LUMETRA_PROGRAM_START_ORDER ${CMAKE_SOURCE_DIR}/cmake/program-start-order.txt)

# The link options that pack relative relocations, or "" where the linker or the C library
# cannot. lld 14 writes no GLIBC_ABI_DT_RELR version need, which a reference to glibc's symbol
# of that version supplies (cmake/link/GlibcRelrMarker.c).
function(_lumetra_packed_relocation_options out)
    if(DEFINED CACHE{LUMETRA_PACKED_RELOCATIONS})
        set(${out} "${LUMETRA_PACKED_RELOCATIONS}" PARENT_SCOPE)
        return()
    endif()
    if(LUMETRA_LLD)
        set(options -Wl,--pack-dyn-relocs=relr)
    else()
        set(options -Wl,-z,pack-relative-relocs)
    endif()
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/lumetra-relr-probe)
    file(MAKE_DIRECTORY ${probe})
    # A table of pointers, each relocated at load: the program prints them only when the loader
    # applied the packed relocations.
    file(WRITE ${probe}/probe.c "#include <stdio.h>\n"
        "static const char* const words[] = {\"packed\", \"relative\", \"relocations\"};\n"
        "const char* const* volatile table = words;\n"
        "int main(void) { printf(\"%s %s %s\\n\", table[0], table[1], table[2]); return 0; }\n")
    set(sources ${probe}/probe.c)
    set(linker "")
    if(LUMETRA_LLD)
        list(APPEND sources ${CMAKE_SOURCE_DIR}/cmake/link/GlibcRelrMarker.c)
        set(linker -fuse-ld=lld)
    endif()
    try_run(run_result compile_result ${probe}/build SOURCES ${sources}
            CMAKE_FLAGS -DCMAKE_POSITION_INDEPENDENT_CODE=ON
            LINK_OPTIONS ${linker} ${options} -pie -fPIE
            COMPILE_OUTPUT_VARIABLE compile_output RUN_OUTPUT_VARIABLE run_output)
    if(compile_result AND run_result EQUAL 0 AND run_output MATCHES "packed relative relocations")
        message(STATUS "Packed relative relocations for the programs: ${options}")
    else()
        message(STATUS "Packed relative relocations for the programs: not supported here")
        set(options "")
    endif()
    set(LUMETRA_PACKED_RELOCATIONS "${options}" CACHE STRING
        "Link options that pack the programs' relative relocations (found by a probe; empty: none)")
    set(${out} "${options}" PARENT_SCOPE)
endfunction()

# lumetra_program_layout(<program>): the program is linked as above in the optimised tree.
function(lumetra_program_layout target)
    if(LUMETRA_SANITIZE OR LUMETRA_FUZZ)
        return()
    endif()
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
    if(LUMETRA_LLD)
        # A listed function this program does not have (the other program's, one renamed since
        # the list was made) is not worth a warning, which the CI build would count as a failure.
        target_link_options(${target} PRIVATE -Wl,--symbol-ordering-file=${LUMETRA_PROGRAM_START_ORDER}
                            -Wl,--no-warn-symbol-ordering)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${LUMETRA_PROGRAM_START_ORDER})
    endif()
    _lumetra_packed_relocation_options(packing)
    if(packing)
        target_link_options(${target} PRIVATE ${packing})
        if(LUMETRA_LLD)
            target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/link/GlibcRelrMarker.c)
            # Kept by the section collection, which nothing in the program would otherwise do.
            target_link_options(${target} PRIVATE -Wl,--undefined=lumetra_glibc_relr_marker)
        endif()
    endif()
    # ctest program_layout_<program> (label loads, which scripts/test release runs): the program
    # is laid out and its relocations packed as above.
    if(LUMETRA_LLD)
        set(packed 0)
        if(packing)
            set(packed 1)
        endif()
        add_test(NAME program_layout_${target}
                 COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/tests/program_layout_test.py
                         $<TARGET_FILE:${target}> ${LUMETRA_PROGRAM_START_ORDER} ${packed})
        set_tests_properties(program_layout_${target} PROPERTIES LABELS loads)
        set_property(GLOBAL APPEND PROPERTY LUMETRA_LAID_OUT_PROGRAMS ${target})
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} ID lumetra_layout_label
                       CALL _lumetra_layout_label_dependencies)
    endif()
endfunction()

# What the optimised tree builds for the label loads includes the laid-out programs.
function(_lumetra_layout_label_dependencies)
    get_property(programs GLOBAL PROPERTY LUMETRA_LAID_OUT_PROGRAMS)
    if(programs AND TARGET lumetra_label_loads)
        add_dependencies(lumetra_label_loads ${programs})
        set_property(GLOBAL PROPERTY LUMETRA_LAID_OUT_PROGRAMS "")
    endif()
endfunction()
