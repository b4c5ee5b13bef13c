cmake_minimum_required(VERSION 3.25)
# The configure-time link checks of cmake/ZaqLayers.cmake, each case a small project configured in a folder of its
# own: the links it makes and what the configuration must say (nothing, for a case that must pass).
# Run as: cmake -DWORK=<empty folder> -P LayersTest.cmake
get_filename_component(checks ${CMAKE_CURRENT_LIST_DIR}/../ZaqLayers.cmake ABSOLUTE)
set(failures 0)

# Configures a project whose folder `host` holds one folder per layer member with one INTERFACE library each:
# `libraries` lists "folder/name" (a bare name is a library outside the host), `links` lists "name>linked"; `expected` is a regular expression the configure
# output must match, or empty when the configuration must succeed.
function(run_case name libraries links expected)
    set(root ${WORK}/${name})
    file(REMOVE_RECURSE ${root})
    set(top "cmake_minimum_required(VERSION 3.25)\nproject(${name} LANGUAGES NONE)\ninclude(${checks})\n")
    string(APPEND top "add_library(Qt6::Widgets INTERFACE IMPORTED)\nadd_subdirectory(host)\n")
    set(added)
    foreach(library IN LISTS libraries)
        get_filename_component(folder ${library} DIRECTORY)
        get_filename_component(target ${library} NAME)
        if(folder STREQUAL "")
            string(APPEND top "add_library(${target} INTERFACE)\n")
            continue()
        endif()
        file(APPEND ${root}/host/${folder}/CMakeLists.txt "add_library(${target} INTERFACE)\n")
        # Each folder is added by the one above it.
        set(path "")
        string(REPLACE "/" ";" parts ${folder})
        foreach(part IN LISTS parts)
            if(NOT "${path}/${part}" IN_LIST added)
                file(APPEND ${root}/host${path}/CMakeLists.txt "add_subdirectory(${part})\n")
                list(APPEND added "${path}/${part}")
            endif()
            string(APPEND path "/${part}")
        endforeach()
    endforeach()
    foreach(link IN LISTS links)
        string(REPLACE ">" ";" ends ${link})
        list(GET ends 0 from)
        list(GET ends 1 to)
        string(APPEND top "target_link_libraries(${from} INTERFACE ${to})\n")
    endforeach()
    string(APPEND top "zaq_check_layers(ROOT \${PROJECT_SOURCE_DIR}/host LAYERS core \"contacts conversations\" shell)\n")
    string(APPEND top "zaq_require_no_widgets(registry)\n")
    file(WRITE ${root}/CMakeLists.txt "${top}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \n]+" " " output "${output}")
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: the configuration failed: ${output}")
        endif()
    elseif(result EQUAL 0)
        message(SEND_ERROR "${name}: the configuration passed, but should have said: ${expected}")
    elseif(NOT output MATCHES "${expected}")
        message(SEND_ERROR "${name}: expected \"${expected}\" in: ${output}")
    endif()
endfunction()

set(layers "core/registry;core/settings;contacts/protocols;conversations/chat;shell/window")

run_case(DownwardAndSideways "${layers}"
         "settings>registry;protocols>settings;chat>protocols;protocols>chat;window>chat;window>registry" "")
run_case(UpwardLink "${layers}" "settings>registry;registry>protocols"
         "registry \\(core\\) must not link protocols \\(contacts\\), a layer above it, but links registry -> protocols")
run_case(UpwardThroughALibraryOutsideTheHost "${layers};bridge" "chat>protocols;protocols>bridge;bridge>window"
         "protocols \\(contacts\\) must not link window \\(shell\\), a layer above it, but links protocols -> bridge -> window")
run_case(FolderWithoutLayer "${layers};tools/helper" "" "helper lies in .*/host/tools, which no layer of the host holds")
run_case(TestsFolderIsLeftOut "${layers};core/tests/fixture" "fixture>window" "")
run_case(WidgetsThroughAChain "${layers}" "registry>settings;settings>Qt6::Widgets"
         "registry must not link the widget toolkit, but links registry -> settings -> Qt6::Widgets")
