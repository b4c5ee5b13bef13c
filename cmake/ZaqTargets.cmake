# Helpers that put every built piece at its place in the program folder.

# A plug-in: a shared object named NAME.plug in the program's plugins/ folder.
function(zaq_add_plugin name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".plug"
        LIBRARY_OUTPUT_DIRECTORY ${ZAQ_PLUGIN_DIR}
        BUILD_RPATH "$ORIGIN/../libs"
        INSTALL_RPATH "$ORIGIN/../libs")
    target_link_libraries(${name} PRIVATE zaq_plugin_api)
endfunction()

# A shared library of the program: libNAME.so in the program's libs/ folder.
function(zaq_add_shared_library name)
    add_library(${name} SHARED ${ARGN})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${ZAQ_LIBS_DIR}
        BUILD_RPATH "$ORIGIN"
        INSTALL_RPATH "$ORIGIN")
endfunction()

# The tests' own sources are compiled without optimisation: they run briefly against the optimised libraries, and
# optimising the test frameworks' macros takes a good part of a build.
function(zaq_unoptimised_test_code target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
endfunction()

# The headers nearly every test includes (GoogleTest, QTest and Qt's basics) are precompiled once for all the test
# programs but the web tests, whose engine brings definitions of its own: parsing them took about half of compiling a
# test. A precompiled header serves only sources compiled with the definitions it was made with, so every such test
# program links the same Qt modules (zaq_test_options); the headers' owner is an empty test program of its own.
function(zaq_add_test_headers)
    add_library(zaq_test_options INTERFACE)
    target_link_libraries(zaq_test_options INTERFACE GTest::gtest Qt6::Widgets Qt6::Network Qt6::Test)
    target_include_directories(zaq_test_options INTERFACE ${PROJECT_SOURCE_DIR}/tests/support)
    set(source ${CMAKE_BINARY_DIR}/zaq_test_headers.cpp)
    file(GENERATE OUTPUT ${source} CONTENT "int main()\n{\n    return 0;\n}\n")
    add_executable(zaq_test_headers ${source})
    zaq_unoptimised_test_code(zaq_test_headers)
    target_link_libraries(zaq_test_headers PRIVATE zaq_test_options)
    target_precompile_headers(zaq_test_headers PRIVATE
        <gtest/gtest.h> <QTest> <QApplication> <QWidget> <QPainter> <QImage> <QFile> <QDir> <QTemporaryDir>
        <QString> <QStringList> <QTimer> <QElapsedTimer> <functional> <memory> <string> <thread> <vector>
        <QtPrinters.h>)
endfunction()

# Failed comparisons print Qt's strings as text (tests/support/QtPrinters.h) in every test source: the header is one of
# the precompiled test headers, and sources built without them include it ahead of their own first line.
function(zaq_print_qt_values target)
    target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
endfunction()

# Compiles TARGET's sources in groups of at most BATCH (all in one when 0), so that the headers a group shares are
# parsed once. Each group is a source made in the build folder that includes its members by paths relative to itself,
# which are the same in every checkout, so the compiler cache finds it after a build in another folder. A source with
# a Q_OBJECT class stays on its own, where the meta-object compiler looks for it. Call it once all sources are added.
function(zaq_compile_together target batch)
    get_target_property(sources ${target} SOURCES)
    set(kept "")
    set(groups "")
    set(lines "")
    set(count 0)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE)
        set(meta_objects "")
        if(path MATCHES "\\.cpp$" AND EXISTS ${path})
            file(STRINGS ${path} meta_objects REGEX "Q_OBJECT" LIMIT_COUNT 1)
        endif()
        if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path} OR meta_objects)
            list(APPEND kept ${source})
            continue()
        endif()
        file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${path})
        string(APPEND lines "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        if(batch GREATER 0 AND count EQUAL batch)
            zaq_write_group(${target} groups "${lines}")
            set(lines "")
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        zaq_write_group(${target} groups "${lines}")
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${groups})
endfunction()

# Writes the next group source of TARGET and appends its path to the list named LIST_NAME.
function(zaq_write_group target list_name lines)
    set(written ${${list_name}})
    list(LENGTH written index)
    set(group ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources_${index}.cpp)
    file(CONFIGURE OUTPUT ${group} CONTENT "${lines}")
    # GCC takes the members for headers and warns where a class of a member's anonymous namespace is a base.
    set_source_files_properties(${group} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    list(APPEND written ${group})
    set(${list_name} ${written} PARENT_SCOPE)
endfunction()

# A test program in build/<preset>/tests, its sources compiled as one.
function(zaq_add_test_executable name)
    add_executable(${name} ${ARGN})
    zaq_compile_together(${name} 0)
    zaq_unoptimised_test_code(${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests BUILD_RPATH ${ZAQ_LIBS_DIR})
endfunction()

# The session bus that tests see: an address that fails at once. With none, the bus library forks a launcher from a
# process full of threads, and under the sanitizers that child can hang before it runs it, and the test with it.
set(ZAQ_TEST_SESSION_BUS "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zaq-test-session-bus")

# A GoogleTest executable registered with CTest. Qt tests run offscreen at a fixed 96 dpi. Like the program, a test
# finds the libraries loaded on first use (libzaqinet.so) through its run path, which leads to the program's libs/.
# Its application fails the running test when a modal window waits too long for an answer (tests/support).
function(zaq_add_test name)
    zaq_add_test_executable(${name} ${ARGN})
    target_precompile_headers(${name} REUSE_FROM zaq_test_headers)
    target_link_libraries(${name} PRIVATE zaq_test_options GTest::gmock zaq_modal_watch)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        zaq_print_qt_values(${name})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FONT_DPI=96;ZAQ_PLUGIN_TEST_DIR=${CMAKE_BINARY_DIR}/testplugins;${ZAQ_TEST_SESSION_BUS}"
        TIMEOUT 300)
endfunction()

# A plug-in built only for the tests, into build/testplugins; its source finds TestPluginInfo.h.
function(zaq_add_test_plugin name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".plug"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testplugins)
    target_link_libraries(${name} PRIVATE zaq_plugin_api)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endfunction()

# A program: NAME in the program folder, finding the program's shared libraries in libs/ beside it. In a sanitizer
# build it carries the sanitizer settings that the web tests have in their environment (ZAQ_SANITIZER_DEFAULTS).
function(zaq_add_program name)
    add_executable(${name} ${ARGN} ${ZAQ_SANITIZER_DEFAULTS})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${ZAQ_PROGRAM_DIR}
        BUILD_RPATH "$ORIGIN/libs"
        INSTALL_RPATH "$ORIGIN/libs")
endfunction()

# Under LeakSanitizer, the web tests keep the software GL driver (which the engine loads) loaded to the end: the leak
# check runs at exit, after the driver would be unloaded, and could then no longer tell its memory from ours. The
# programs let through the engine's faults as the web tests do (cmake/SanitizerDefaults.cpp.in).
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
    find_file(ZAQ_SOFTWARE_GL_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri NO_DEFAULT_PATH)
    file(READ ${PROJECT_SOURCE_DIR}/tests/support/lsan.supp ZAQ_LSAN_SUPPRESSIONS)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/tests/support/lsan.supp)
    set(ZAQ_SANITIZER_DEFAULTS ${CMAKE_BINARY_DIR}/SanitizerDefaults.cpp)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp.in ${ZAQ_SANITIZER_DEFAULTS} @ONLY)
endif()
if(ZAQ_SOFTWARE_GL_DRIVER)
    set(ZAQ_WEB_TEST_LAUNCHER ${CMAKE_COMMAND} -E env LD_PRELOAD=${ZAQ_SOFTWARE_GL_DRIVER})
endif()

# The environment of a test that needs the web engine, which draws nothing offscreen: a virtual X display. Under the
# sanitizers the engine's own faults are let through: a mismatched delete inside the engine at page teardown, and its
# leaks (tests/support/lsan.supp).
set(ZAQ_WEB_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;QT_FONT_DPI=96;${ZAQ_TEST_SESSION_BUS};ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1")

# A GoogleTest executable that needs the web engine: it runs on a virtual X display (ZAQ_WEB_TEST_ENVIRONMENT). Such
# tests take turns, since xvfb-run picks its display number racily. Modal windows are watched as in zaq_add_test.
function(zaq_add_web_test name)
    zaq_add_test_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest zaq_webtest_main zaq_modal_watch)
    zaq_print_qt_values(${name})
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x800x24" ${ZAQ_WEB_TEST_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${ZAQ_WEB_TEST_ENVIRONMENT}"
        RESOURCE_LOCK xvfb
        TIMEOUT 150)
endfunction()

# The Qt headers that nearly every source of a widget-heavy library includes, precompiled once for all of them. Their
# owner is an empty library of its own, compiled with the options every library has.
function(zaq_add_qt_headers)
    set(source ${CMAKE_BINARY_DIR}/zaq_qt_headers.cpp)
    file(GENERATE OUTPUT ${source} CONTENT "")
    add_library(zaq_qt_headers STATIC ${source})
    target_link_libraries(zaq_qt_headers PRIVATE Qt6::Widgets)
    target_precompile_headers(zaq_qt_headers PRIVATE
        <QString> <QStringList> <QList> <QObject> <QEvent> <QWidget> <QApplication>
        <QPainter> <QImage> <QPixmap> <QFont> <QFontMetrics> <QColor> <QRect> <QPointer>
        <functional> <memory> <string> <vector>)
endfunction()

function(zaq_precompile_qt_headers target)
    target_precompile_headers(${target} REUSE_FROM zaq_qt_headers)
endfunction()

# Hands TARGET the places it needs at run time (NAME VALUE pairs; VALUE may hold generator expressions) as constant
# strings `NAME` declared in "BuildPaths.h". They are defined in a generated source of their own rather than as
# compile definitions, so that only that small source names the folder of the build and every other source of the
# target is found in the compiler cache after a build in another folder.
function(zaq_build_paths target)
    set(declarations "")
    set(definitions "")
    set(arguments ${ARGN})
    while(arguments)
        list(POP_FRONT arguments name value)
        string(APPEND declarations "extern const char ${name}[];\n")
        string(APPEND definitions "extern const char ${name}[] = \"${value}\";\n")
    endwhile()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths)
    file(GENERATE OUTPUT ${folder}/BuildPaths.h CONTENT "#pragma once\n\n${declarations}")
    file(GENERATE OUTPUT ${folder}/BuildPaths.cpp CONTENT "#include \"BuildPaths.h\"\n\n${definitions}")
    target_sources(${target} PRIVATE ${folder}/BuildPaths.cpp)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()

# Runs Qt's meta-object compiler over TARGET's sources. Only the few targets with Q_OBJECT classes use it: it is not
# on for all, as it runs for every target at the first build in a new folder.
function(zaq_use_moc target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()
