# Unity builds of the test programs: a test program's sealed sources (cmake/unity.py) compile
# LUMETRA_UNITY_BATCH at a time as one unit, which parses the project's headers they share once
# instead of once a file. A sealed file keeps every declaration in its unit namespace
# (LUMETRA_UNIT, a name of the file's own in its batch), so the files of a batch see nothing of
# each other's; the others share their units when they name nothing a sealed file names, or
# batch with each other by what they name (cmake/unity_batches.py). LUMETRA_UNITY=OFF compiles
# every file on its own. (CMake's own unity builds include their files by absolute path, which no other clone's
# cache can reuse.)
option(LUMETRA_UNITY "Compile the test programs' sealed sources in batches" ON)
# Sixteen files a unit: the programs and libraries that have more than eight files to batch
# compiled in about a quarter less processor time than at eight (each unit instantiates the
# templates and inline code its files share once), while a unit stays near a gigabyte of memory
# and there are still hundreds of units to spread over two processors.
set(LUMETRA_UNITY_BATCH 16 CACHE STRING "Sources per unity unit of a test program")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The libraries' sources batch too, by what they name (cmake/unity_batches.py): files share a
# unit only when none names what another keeps to itself. That every header includes what it
# uses is the header check's (cmake/LumetraHeaderCheck.cmake, in the ThreadSanitizer tree): with
# each library file compiled on its own there, the libraries took three quarters of that tree's
# time, as a batch of sixteen costs about what four of its files did alone.
option(LUMETRA_LIBRARY_UNITY "Compile the libraries' sources in batches" ON)
set(LUMETRA_LIBRARY_UNITY_BATCH 16 CACHE STRING "Sources per unity unit of a library")

# lumetra_library_unity(<target>): the library's sources are batched once configuration ends.
function(lumetra_library_unity target)
    if(LUMETRA_LIBRARY_UNITY)
        set_property(GLOBAL APPEND PROPERTY LUMETRA_LIBRARY_UNITY_TARGETS ${target})
    endif()
endfunction()

# A unit of these files: each included by its path from the source root (on every target's
# include path), so the unit's text is the same in every clone and the compiler cache shares it.
# [FIRST header]: the unit begins with the header that its first file begins with, as that file
# compiled alone would, and the warning below is off only after it (the header check counts such a
# unit as that header's check, cmake/header_check.py).
function(lumetra_unity_unit target batch content)
    cmake_parse_arguments(ARG "" "FIRST" "" ${ARGN})
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(unit ${binary_dir}/${target}_unity_${batch}.cpp)
    # GCC warns of a class whose member's type is in an anonymous namespace only where the class
    # is not in the main file, as in a header another unit could include; here every file is one
    # unit's main file (and the header check, which compiles each header alone, still warns).
    if(ARG_FIRST)
        set(content "#include \"${ARG_FIRST}\"\n#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n${content}")
    else()
        set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
    endif()
    file(GENERATE OUTPUT ${unit} CONTENT
        "// Generated: sources of ${target} compiled as one unit (cmake/LumetraUnity.cmake).\n${content}")
    set(unit ${unit} PARENT_SCOPE)
endfunction()

# lumetra_unity_sources(<target> <out>): the target's C++ sources as absolute paths, without the
# generated ones (each program's main), which are never batched.
function(lumetra_unity_sources target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(paths "")
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} generated)
        if(path MATCHES "\\.cpp$" AND NOT generated)
            list(APPEND paths ${path})
        endif()
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# lumetra_unity_without(<target> <out> path...): the target's sources as listed, without these.
function(lumetra_unity_without target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(kept "")
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        if(NOT path IN_LIST ARGN)
            list(APPEND kept ${source})
        endif()
    endforeach()
    set(${out} ${kept} PARENT_SCOPE)
endfunction()

# lumetra_unity_candidates(<target> <out>): the sources a unit may take; those the target compiles
# with options of their own, and generated ones, compile on their own.
function(lumetra_unity_candidates target out)
    lumetra_unity_sources(${target} sources)
    set(paths "")
    foreach(path IN LISTS sources)
        set(own_options FALSE)
        foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                         SKIP_PRECOMPILE_HEADERS SKIP_UNITY_BUILD_INCLUSION)
            get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
            if(value)
                set(own_options TRUE)
            endif()
        endforeach()
        if(NOT own_options)
            list(APPEND paths ${path})
        endif()
    endforeach()
    # A file listed twice is one file.
    list(REMOVE_DUPLICATES paths)
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The batchers' scripts: a cached result (below) is keyed by them too.
set(LUMETRA_UNITY_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/unity.py ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py)

# lumetra_cached_process(<out> <error> KEY ... INPUTS file... COMMAND ...): <out> is COMMAND's output;
# a failing COMMAND stops the configure with <error>. With LUMETRA_CONFIGURE_CACHE set in the
# environment (CI, whose sources do not change while it runs), an output is kept there under KEY and
# the INPUTS' contents, and another tree's configure of the same sources takes it instead of reading
# every source again (the batchers were half of a configure's time). Elsewhere a source edited
# between two configures could change the output without changing an input named here, so nothing is
# kept.
function(lumetra_cached_process out error)
    cmake_parse_arguments(ARG "" "" "KEY;INPUTS;COMMAND" ${ARGN})
    set(cache "$ENV{LUMETRA_CONFIGURE_CACHE}")
    if(cache)
        set(key "${ARG_KEY}")
        foreach(input IN LISTS ARG_INPUTS)
            file(SHA256 ${input} sum)
            string(APPEND key ";${sum}")
        endforeach()
        string(SHA256 key "${key}")
        set(entry ${cache}/${key}.txt)
        if(EXISTS ${entry})
            file(READ ${entry} output)
            set(${out} "${output}" PARENT_SCOPE)
            return()
        endif()
    endif()
    execute_process(COMMAND ${ARG_COMMAND} OUTPUT_VARIABLE output RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${error}")
    endif()
    if(cache)
        # Written whole, then renamed: a configure stopped halfway leaves no partial entry.
        file(WRITE ${entry}.part "${output}")
        file(RENAME ${entry}.part ${entry})
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

# lumetra_name_batches(<name> <lines> <size> [--tests]): "target<TAB>path" lines batched by what the
# files name (cmake/unity_batches.py); each target's batched files give way to its units, and
# lumetra_batched lists them (lumetra_batched_<target> a target's). A test file's unit defines
# LUMETRA_UNIT for it.
function(lumetra_name_batches name lines size)
    set(list_file ${CMAKE_BINARY_DIR}/unity-${name}-sources.txt)
    file(WRITE ${list_file} "${lines}")
    lumetra_cached_process(batches "cmake/unity_batches.py could not batch the ${name} sources"
        KEY batches ${size} ${ARGN} INPUTS ${list_file} ${LUMETRA_UNITY_SCRIPTS}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py batches
                --from ${list_file} --batch ${size} ${ARGN})
    # For the test that finds a file changed since this ran (tests/UnityCurrent.cmake).
    file(WRITE ${CMAKE_BINARY_DIR}/unity-${name}-batches.txt "${batches}")
    # "target<TAB>batch<TAB>path" a line, each batch's files together.
    string(REPLACE "\n" ";" batches "${batches}")
    set(targets "")
    set(all "")
    foreach(line IN LISTS batches)
        if(line STREQUAL "")
            continue()
        endif()
        string(REPLACE "\t" ";" fields "${line}")
        list(GET fields 0 target)
        list(GET fields 1 batch)
        list(GET fields 2 path)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
        if("--tests" IN_LIST ARGN)
            get_filename_component(stem ${path} NAME_WE)
            string(MAKE_C_IDENTIFIER "${stem}" stem)
            list(LENGTH batched_${target} index)
            string(APPEND content_${target}_${batch}
                "#define LUMETRA_UNIT ${stem}_${index}_unit\n#include \"${relative}\"\n#undef LUMETRA_UNIT\n")
        else()
            string(APPEND content_${target}_${batch} "#include \"${relative}\"\n")
        endif()
        list(APPEND batched_${target} ${path})
        list(APPEND batch_ids_${target} ${batch})
        if(NOT DEFINED first_${target}_${batch})
            set(first_${target}_${batch} ${path})
        endif()
        list(APPEND targets ${target})
        list(APPEND all ${path})
    endforeach()
    list(REMOVE_DUPLICATES targets)
    # Where the libraries' headers are checked (LUMETRA_HEADER_CHECK), a library unit begins with
    # what its first file begins with, which checks that header as a unit of its own would.
    set(firsts "")
    if(LUMETRA_HEADER_CHECK AND NOT "--tests" IN_LIST ARGN)
        foreach(target IN LISTS targets)
            list(REMOVE_DUPLICATES batch_ids_${target})
            foreach(batch IN LISTS batch_ids_${target})
                list(APPEND firsts ${first_${target}_${batch}})
            endforeach()
        endforeach()
    endif()
    if(firsts)
        execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/header_check.py first ${firsts}
                        OUTPUT_VARIABLE found RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "cmake/header_check.py could not read the batches' first files")
        endif()
        string(REPLACE "\n" ";" found "${found}")
        foreach(line IN LISTS found)
            string(REPLACE "\t" ";" fields "${line}")
            list(LENGTH fields count)
            if(count EQUAL 2)
                list(GET fields 0 path)
                list(GET fields 1 header)
                if(NOT header STREQUAL "(none)")
                    set(begins_${path} ${header})
                endif()
            endif()
        endforeach()
    endif()
    foreach(target IN LISTS targets)
        lumetra_unity_without(${target} kept ${batched_${target}})
        list(REMOVE_DUPLICATES batch_ids_${target})
        foreach(batch IN LISTS batch_ids_${target})
            set(first "")
            if(firsts AND DEFINED begins_${first_${target}_${batch}})
                set(first FIRST ${begins_${first_${target}_${batch}}})
                set_property(TARGET ${target} APPEND PROPERTY LUMETRA_UNITY_BEGUN ${first_${target}_${batch}})
            endif()
            lumetra_unity_unit(${target} ${name}_${batch} "${content_${target}_${batch}}" ${first})
            list(APPEND kept ${unit})
        endforeach()
        set_property(TARGET ${target} PROPERTY SOURCES ${kept})
    endforeach()
    set(lumetra_batched ${all} PARENT_SCOPE)
    foreach(target IN LISTS targets)
        set(lumetra_batched_${target} ${batched_${target}} PARENT_SCOPE)
    endforeach()
endfunction()

# Called last by the top-level list: one pass of the batcher over every library's sources.
function(lumetra_library_unity_finish)
    get_property(targets GLOBAL PROPERTY LUMETRA_LIBRARY_UNITY_TARGETS)
    if(NOT targets)
        file(REMOVE ${CMAKE_BINARY_DIR}/unity-library-sources.txt ${CMAKE_BINARY_DIR}/unity-library-batches.txt)
        return()
    endif()
    set(lines "")
    foreach(target IN LISTS targets)
        # (The header check reads the folders of a library's files from the list as it was.)
        get_target_property(sources ${target} SOURCES)
        set_property(TARGET ${target} PROPERTY LUMETRA_SOURCES_BEFORE_UNITY ${sources})
        lumetra_unity_candidates(${target} paths)
        foreach(path IN LISTS paths)
            string(APPEND lines "${target}\t${path}\n")
        endforeach()
    endforeach()
    lumetra_name_batches(library "${lines}" ${LUMETRA_LIBRARY_UNITY_BATCH})
endfunction()

# lumetra_unity(<target>): the target's sources are batched once configuration ends.
function(lumetra_unity target)
    set_property(GLOBAL APPEND PROPERTY LUMETRA_UNITY_TARGETS ${target})
endfunction()

# Called last by the top-level list: one pass of the classifier over every candidate source.
function(lumetra_unity_finish)
    get_property(targets GLOBAL PROPERTY LUMETRA_UNITY_TARGETS)
    if(NOT targets)
        return()
    endif()
    set(all "")
    foreach(target IN LISTS targets)
        lumetra_unity_sources(${target} paths)
        set(sources_${target} ${paths})
        list(APPEND all ${paths})
    endforeach()
    list(REMOVE_DUPLICATES all)
    set(list_file ${CMAKE_BINARY_DIR}/unity-candidates.txt)
    string(REPLACE ";" "\n" content "${all}")
    file(WRITE ${list_file} "${content}\n")
    lumetra_cached_process(lines "cmake/unity.py could not classify the test sources"
        KEY keys INPUTS ${list_file} ${LUMETRA_UNITY_SCRIPTS}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity.py keys --from ${list_file})
    # "path<TAB>key" a line: the sealed files and the shadowing headers each includes, for the
    # test that finds a file whose seal or shadowing headers changed since this ran
    # (tests/UnityCurrent.cmake).
    file(WRITE ${CMAKE_BINARY_DIR}/unity-keys.txt "${lines}")
    # Every file a unit may take batches by what it names (lumetra_name_batches, below): a sealed
    # file names nothing another can meet, so sealed files batch with each other as before, and
    # with the unsealed files that name nothing they name.
    set(lines "")
    foreach(target IN LISTS targets)
        set(alone_${target} ${sources_${target}})
        if(LUMETRA_UNITY)
            lumetra_unity_candidates(${target} paths)
            foreach(path IN LISTS paths)
                string(APPEND lines "${target}\t${path}\n")
            endforeach()
        endif()
    endforeach()
    if(lines)
        lumetra_name_batches(tests "${lines}" ${LUMETRA_UNITY_BATCH} --tests)
        foreach(target IN LISTS targets)
            if(lumetra_batched_${target})
                list(REMOVE_ITEM alone_${target} ${lumetra_batched_${target}})
            endif()
        endforeach()
    else()
        file(REMOVE ${CMAKE_BINARY_DIR}/unity-tests-sources.txt ${CMAKE_BINARY_DIR}/unity-tests-batches.txt)
    endif()
    # (A file's properties are its folder's: one that a program batches may compile alone in another.)
    foreach(target IN LISTS targets)
        if(alone_${target})
            set_source_files_properties(${alone_${target}} TARGET_DIRECTORY ${target}
                PROPERTIES COMPILE_DEFINITIONS LUMETRA_UNIT=unit)
        endif()
    endforeach()
endfunction()
