# The layer check's own test (ctest: layer_check): each case feeds lumetra_layer_problems a small
cmake_minimum_required(VERSION 3.25)
# graph over one table and compares the problems it names.
include(${CMAKE_CURRENT_LIST_DIR}/../LumetraLayerCheck.cmake)

set(failed 0)

# check_case(<name> [EDGES from>to ...] [KNOWN from>to ...] [EXTRA node ...] [EXPECT line ...])
function(check_case name)
    cmake_parse_arguments(ARG "" "" "EDGES;KNOWN;EXTRA;EXPECT" ${ARGN})
    lumetra_layer_reset()
    lumetra_layer(base    1 core "")
    lumetra_layer(draw    2 ui   "")
    lumetra_layer(engine  3 core "")
    lumetra_layer(codec   3 core "")
    lumetra_layer(frame   4 app  "")
    lumetra_layer(model   5 core "")
    lumetra_layer(cli     6 core "")
    lumetra_ui_library(Outside::Window)
    foreach(link IN LISTS ARG_KNOWN)
        string(REPLACE ">" ";" pair "${link}")
        lumetra_known_ui_link(${pair})
    endforeach()
    get_property(nodes GLOBAL PROPERTY LUMETRA_LAYER_NODES)
    set_property(GLOBAL PROPERTY LUMETRA_LAYER_CHECKED ${nodes} ${ARG_EXTRA})
    set_property(GLOBAL PROPERTY LUMETRA_LAYER_EDGES ${ARG_EDGES})
    lumetra_layer_problems(problems)
    if(NOT "${problems}" STREQUAL "${ARG_EXPECT}")
        string(REPLACE ";" "\n    " got "${problems}")
        string(REPLACE ";" "\n    " want "${ARG_EXPECT}")
        message(SEND_ERROR "${name}:\n  got:\n    ${got}\n  expected:\n    ${want}")
    endif()
endfunction()

# A sound graph: links down, a link within one layer, UI links only from an app library.
set(sound engine>base codec>engine model>codec model>engine cli>model frame>draw frame>base)
check_case("sound graph" EDGES ${sound})

check_case("upward link by two layers" EDGES ${sound} codec>model
    EXPECT "upward link: codec (layer 3) links model (layer 5)")
check_case("upward link from the ground floor" EDGES ${sound} base>cli
    EXPECT "upward link: base (layer 1) links cli (layer 6)")

check_case("core reaching UI through an app library" EDGES ${sound} model>frame
    EXPECT "UI library draw links into UI-free model: model > frame > draw"
           "UI library draw links into UI-free cli: cli > model > frame > draw")
check_case("core linking UI directly" EDGES ${sound} engine>draw
    EXPECT "UI library draw links into UI-free engine: engine > draw"
           "UI library draw links into UI-free codec: codec > engine > draw"
           "UI library draw links into UI-free model: model > engine > draw"
           "UI library draw links into UI-free cli: cli > model > engine > draw")
check_case("core linking an outside UI library" EDGES engine>base cli>engine cli>Outside::Window
    EXPECT "UI library Outside::Window links into UI-free cli: cli > Outside::Window")
check_case("program reaching UI" EDGES ${sound} cli>frame
    EXPECT "UI library draw links into UI-free cli: cli > frame > draw")

check_case("a known link lets the reach pass" EDGES ${sound} model>frame KNOWN frame>draw)
check_case("a known link covers only its own edge" EDGES ${sound} model>frame model>draw
    KNOWN frame>draw
    EXPECT "UI library draw links into UI-free model: model > draw"
           "UI library draw links into UI-free cli: cli > model > draw")
check_case("a known link that is gone" EDGES ${sound} KNOWN model>draw
    EXPECT "known UI link gone: model links draw no more; delete its line from cmake/layers.cmake")

check_case("a library without a layer" EDGES ${sound} EXTRA newlib
    EXPECT "newlib has no layer: give it a line in cmake/layers.cmake")
