# lumetra_zov_bundle(<Name> SOURCES ... [UNIQUE_ID code] [VERSION_SHORT text] [VERSION_LONG text]
#                    [RESOURCES file ...] [DEFINITIONS def ...] [OUTPUT_DIR dir] [BARE] [LIBS lib ...])
#
# Builds the ZOV 2 bundle <OUTPUT_DIR>/<Name>.zov (default ${CMAKE_BINARY_DIR}/plugins):
#   Contents/Info                      name, unique id and executable, one "key=value" a line
#   Contents/Linux-x86_64/<Name>.so    the plug-in; exports main_macho only
#   Contents/Resources/version         the short version text, then the long one
#   Contents/Resources/<file>          each of RESOURCES
# The bundle links a position-independent copy of effects/framework compiled with its DEFINITIONS
# (one copy for all bundles with the same ones) and of the raster core, and no other library of
# the project. The target is zov_<Name>.
# A BARE bundle speaks the interface itself: it gets neither the framework nor the raster core,
# only the LIBS it names.
set(LUMETRA_ZOV_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/framework/zov/main_macho.map)

function(lumetra_zov_bundle name)
    cmake_parse_arguments(ARG "BARE" "UNIQUE_ID;VERSION_SHORT;VERSION_LONG;OUTPUT_DIR"
                          "SOURCES;RESOURCES;DEFINITIONS;LIBS" ${ARGN})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${CMAKE_BINARY_DIR}/plugins)
    endif()
    set(bundle ${ARG_OUTPUT_DIR}/${name}.zov)
    set(target zov_${name})
    if(ARG_BARE)
        set(framework "")
        add_library(${target} MODULE ${ARG_SOURCES})
    else()
        get_property(framework_sources GLOBAL PROPERTY LUMETRA_ZOV_FRAMEWORK_SOURCES)
        if(NOT framework_sources)
            message(FATAL_ERROR "lumetra_zov_bundle: effects/framework must be added first")
        endif()
        # Bundles built with the same definitions share one compiled copy.
        set(definitions ${ARG_DEFINITIONS})
        list(SORT definitions)
        string(MD5 key "${definitions}")
        string(SUBSTRING ${key} 0 8 key)
        set(framework zov_framework_${key})
        if(NOT TARGET ${framework})
            add_library(${framework} OBJECT ${framework_sources})
            target_compile_definitions(${framework} PRIVATE ${ARG_DEFINITIONS})
            target_include_directories(${framework} PRIVATE ${CMAKE_SOURCE_DIR})
            # Its files batch as the libraries' do (lumetra_library_unity). In the tree that checks
            # the libraries' headers (LUMETRA_HEADER_CHECK) the first copy compiles file by file,
            # which checks the framework's files on their own, and only the further copies batch.
            get_property(copies GLOBAL PROPERTY LUMETRA_ZOV_FRAMEWORK_COPIES)
            if(LUMETRA_LIBRARY_UNITY AND (copies OR NOT LUMETRA_HEADER_CHECK))
                set_property(GLOBAL APPEND PROPERTY LUMETRA_LIBRARY_UNITY_TARGETS ${framework})
            endif()
            set_property(GLOBAL APPEND PROPERTY LUMETRA_ZOV_FRAMEWORK_COPIES ${framework})
        endif()
        add_library(${target} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:${framework}>)
        # The drawing contexts draw through the raster core, a position-independent static library.
        target_link_libraries(${target} PRIVATE lumetra_platform_raster)
    endif()
    set_property(GLOBAL APPEND PROPERTY LUMETRA_ZOV_BUNDLES ${target})
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${CMAKE_DL_LIBS})
    target_link_options(${target} PRIVATE
        ${LUMETRA_MODULE_NO_UNDEFINED} -Wl,-Bsymbolic -Wl,--version-script=${LUMETRA_ZOV_EXPORTS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${LUMETRA_ZOV_EXPORTS})
    foreach(t ${framework} ${target})
        set_target_properties(${t} PROPERTIES
            POSITION_INDEPENDENT_CODE ON
            CXX_VISIBILITY_PRESET hidden
            VISIBILITY_INLINES_HIDDEN ON)
    endforeach()
    # The optimised tree compiles the bundles against the libraries' precompiled standard headers,
    # made as the bundles' code is: parsing those headers was a third of a bundle unit's time. The
    # sanitizer trees compile them without it, which shows that each file includes what it uses.
    if(NOT LUMETRA_SANITIZE)
        lumetra_library_pch(${target} module)
        if(framework)
            get_target_property(reused ${framework} PRECOMPILE_HEADERS_REUSE_FROM)
            if(NOT reused)
                lumetra_library_pch(${framework} module)
            endif()
        endif()
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/Linux-x86_64)

    file(GENERATE OUTPUT ${bundle}/Contents/Info CONTENT
"name=${name}
uniqueID=${ARG_UNIQUE_ID}
executable=Linux-x86_64/${name}.so
")
    file(GENERATE OUTPUT ${bundle}/Contents/Resources/version CONTENT
"${ARG_VERSION_SHORT}
${ARG_VERSION_LONG}
")
    foreach(resource IN LISTS ARG_RESOURCES)
        get_filename_component(resource_path ${resource} ABSOLUTE)
        get_filename_component(resource_name ${resource} NAME)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${resource_path}
                    ${bundle}/Contents/Resources/${resource_name}
            VERBATIM)
    endforeach()
    set_property(TARGET ${target} PROPERTY LUMETRA_ZOV_BUNDLE_DIR ${bundle})
endfunction()

# lumetra_zov_artwork(<Name> SOURCES drawing.cpp ...)
#
# The editors' artwork is drawn at build time: a host tool made of the drawing sources (which
# define drawArtwork, effects/framework/artwork/ArtworkCanvas.h) and the framework's artwork
# toolkit writes bmp<id>.png for every bitmap into the bundle's Contents/Resources. Call it
# after lumetra_zov_bundle(<Name> ...); the bundle target then depends on its artwork.
set(LUMETRA_ZOV_ARTWORK_MAIN ${CMAKE_CURRENT_LIST_DIR}/framework/artwork/ArtworkMain.cpp)

function(lumetra_zov_artwork name)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    if(NOT TARGET zov_${name})
        message(FATAL_ERROR "lumetra_zov_artwork: no bundle ${name}")
    endif()
    get_property(bundle TARGET zov_${name} PROPERTY LUMETRA_ZOV_BUNDLE_DIR)
    set(tool zov_${name}_artwork_tool)
    add_executable(${tool} ${LUMETRA_ZOV_ARTWORK_MAIN} ${ARG_SOURCES})
    target_link_libraries(${tool} PRIVATE lumetra_zovartwork)
    target_include_directories(${tool} PRIVATE ${CMAKE_SOURCE_DIR})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_artwork.stamp)
    # fontconfig keeps its caches until exit, which a sanitizer build would call a leak.
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:${tool}> ${bundle}/Contents/Resources
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${tool}
        COMMENT "Drawing the artwork of ${name}"
        VERBATIM)
    add_custom_target(zov_${name}_artwork DEPENDS ${stamp})
    add_dependencies(zov_${name} zov_${name}_artwork)
endfunction()
