# Unity builds of the test programs: a test program's sealed sources (cmake/unity.py) compile
# LUMETRA_UNITY_BATCH at a time as one unit, which parses the project's headers they share once
# instead of once a file. A sealed file keeps every declaration in its unit namespace
# (LUMETRA_UNIT, a name of the file's own in its batch), so the files of a batch see nothing of
# each other's; any other file compiles on its own. LUMETRA_UNITY=OFF compiles every file on its
# own. (CMake's own unity builds include their files by absolute path, which no other clone's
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
function(lumetra_unity_unit target batch content)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(unit ${binary_dir}/${target}_unity_${batch}.cpp)
    file(GENERATE OUTPUT ${unit} CONTENT
        "// Generated: sources of ${target} compiled as one unit (cmake/LumetraUnity.cmake).\n${content}")
    # GCC warns of a class whose member's type is in an anonymous namespace only where the class
    # is not in the main file, as in a header another unit could include; here every file is one
    # unit's main file (and the header check, which compiles each header alone, still warns).
    set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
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

# lumetra_name_batches(<name> <lines> <size> [--tests]): "target<TAB>path" lines batched by what the
# files name (cmake/unity_batches.py); each target's batched files give way to its units, and
# lumetra_batched lists them. A test file's unit defines LUMETRA_UNIT for it, as the sealed ones.
function(lumetra_name_batches name lines size)
    set(list_file ${CMAKE_BINARY_DIR}/unity-${name}-sources.txt)
    file(WRITE ${list_file} "${lines}")
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py batches
                            --from ${list_file} --batch ${size} ${ARGN}
                    OUTPUT_VARIABLE batches RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cmake/unity_batches.py could not batch the ${name} sources")
    endif()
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
        list(APPEND targets ${target})
        list(APPEND all ${path})
    endforeach()
    list(REMOVE_DUPLICATES targets)
    foreach(target IN LISTS targets)
        lumetra_unity_without(${target} kept ${batched_${target}})
        list(REMOVE_DUPLICATES batch_ids_${target})
        foreach(batch IN LISTS batch_ids_${target})
            lumetra_unity_unit(${target} ${name}_${batch} "${content_${target}_${batch}}")
            list(APPEND kept ${unit})
        endforeach()
        set_property(TARGET ${target} PROPERTY SOURCES ${kept})
    endforeach()
    set(lumetra_batched ${all} PARENT_SCOPE)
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
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity.py keys --from ${list_file}
                    OUTPUT_VARIABLE lines RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cmake/unity.py could not classify the test sources")
    endif()
    # "path<TAB>key" a line: the sealed files and the shadowing headers each includes.
    string(REPLACE "\n" ";" lines "${lines}")
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            continue()
        endif()
        string(FIND "${line}" "\t" tab)
        string(SUBSTRING "${line}" 0 ${tab} path)
        math(EXPR after "${tab} + 1")
        string(SUBSTRING "${line}" ${after} -1 key)
        string(MD5 key_id "${key}")
        set(key_of_${path} ${key_id})
    endforeach()
    # What the batches were made from, for the test that finds a file whose seal or shadowing
    # headers changed since this ran (tests/UnityCurrent.cmake).
    string(REPLACE ";" "\n" content "${lines}")
    file(WRITE ${CMAKE_BINARY_DIR}/unity-keys.txt "${content}")
    foreach(target IN LISTS targets)
        set(own "")
        foreach(path IN LISTS sources_${target})
            if(DEFINED key_of_${path} AND LUMETRA_UNITY)
                list(APPEND own ${path})
            endif()
        endforeach()
        # The others batch by what they name (lumetra_name_batches, below); a file compiled on its
        # own still finds the name, whichever namespaces it seals.
        set(alone_${target} ${sources_${target}})
        if(own)
            list(REMOVE_ITEM alone_${target} ${own})
        endif()
        if(NOT own)
            continue()
        endif()
        lumetra_unity_without(${target} kept ${own})
        # Files of one key (the shadowing headers they include) batch together, in the order listed.
        set(keys "")
        foreach(path IN LISTS own)
            list(APPEND keys ${key_of_${path}})
        endforeach()
        list(REMOVE_DUPLICATES keys)
        set(batch 0)
        foreach(key IN LISTS keys)
            set(members "")
            foreach(path IN LISTS own)
                if(key_of_${path} STREQUAL key)
                    list(APPEND members ${path})
                endif()
            endforeach()
            list(LENGTH members count)
            set(in_batch 0)
            set(index 0)
            set(stems "")
            set(content "")
            foreach(path IN LISTS members)
                file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
                get_filename_component(stem ${path} NAME_WE)
                string(MAKE_C_IDENTIFIER "${stem}" stem)
                math(EXPR index "${index} + 1")
                if(stem IN_LIST stems)
                    set(stem ${stem}_${index})
                endif()
                list(APPEND stems ${stem})
                string(APPEND content "#define LUMETRA_UNIT ${stem}_unit\n#include \"${relative}\"\n#undef LUMETRA_UNIT\n")
                math(EXPR in_batch "${in_batch} + 1")
                if(in_batch EQUAL LUMETRA_UNITY_BATCH OR index EQUAL count)
                    lumetra_unity_unit(${target} ${batch} "${content}")
                    list(APPEND kept ${unit})
                    math(EXPR batch "${batch} + 1")
                    set(in_batch 0)
                    set(content "")
                endif()
            endforeach()
        endforeach()
        set_property(TARGET ${target} PROPERTY SOURCES ${kept})
    endforeach()
    # The files left (support sources, the unsealed) batch with each other by what they name.
    set(lines "")
    foreach(target IN LISTS targets)
        if(alone_${target} AND LUMETRA_UNITY)
            lumetra_unity_candidates(${target} paths)
            foreach(path IN LISTS paths)
                if(path IN_LIST alone_${target})
                    string(APPEND lines "${target}\t${path}\n")
                endif()
            endforeach()
        endif()
    endforeach()
    if(lines)
        lumetra_name_batches(tests "${lines}" ${LUMETRA_UNITY_BATCH} --tests)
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
