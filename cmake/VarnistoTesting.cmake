# Helpers that register test suites and benchmarks with CTest.
#
#   varnisto_add_test(NAME <name> SOURCES <files...> LIBRARIES <targets...> [X11] [TIMEOUT <s>])
#       A GoogleTest program. Unit suites run under Qt's offscreen platform; X11 suites run on a private
#       Xvfb display with openbox (scripts/with-x11) under the xcb platform.
#   varnisto_add_benchmark(NAME <name> SOURCES <files...> LIBRARIES <targets...> [X11])
#       A Google Benchmark program, labelled "bench": `make bench` runs these, `make test` does not.
#   varnisto_add_font_tests(TARGET <test program> [FILTER <GoogleTest filter>] [X11])
#       Runs (the filtered tests of) a test program once more under each font of VARNISTO_TEST_FONTS as the default
#       sans-serif font (scripts/with-font), as <program>_font_<family without spaces>, labelled "fonts". For tests
#       that lay out text: they must hold with whatever font a desktop gives.
#
# Every program gets fresh, private XDG data and config folders, so nothing touches the user's own.

set(VARNISTO_WITH_X11 "${PROJECT_SOURCE_DIR}/scripts/with-x11")
set(VARNISTO_WITH_TEMP_HOME "${PROJECT_SOURCE_DIR}/scripts/with-temp-home")
set(VARNISTO_WITH_FONT "${PROJECT_SOURCE_DIR}/scripts/with-font")
# The default sans-serif fonts of ordinary Debian desktops (fonts-dejavu-core, fonts-noto-core, fonts-wqy-microhei in
# scripts/packages.txt).
set(VARNISTO_TEST_FONTS "DejaVu Sans" "Noto Sans" "WenQuanYi Micro Hei")

function(_varnisto_register name x11 timeout labels)
    # A timeout stops a suite that hangs. Under the sanitizers every allocation walks its whole stack, which makes the
    # suites that build long histories several times slower than they are otherwise: they get three times as long.
    if(VARNISTO_SANITIZE)
        math(EXPR timeout "${timeout} * 3")
    endif()
    if(x11)
        add_test(NAME ${name} COMMAND ${VARNISTO_WITH_TEMP_HOME} ${VARNISTO_WITH_X11} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS "${labels};x11"
                                                 TIMEOUT ${timeout})
    else()
        add_test(NAME ${name} COMMAND ${VARNISTO_WITH_TEMP_HOME} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${labels}"
                                                 TIMEOUT ${timeout})
    endif()
endfunction()

# The libraries whose programs show windows: theirs is the main() that installs the windows' accessibility first.
set(VARNISTO_WINDOW_LIBRARIES varnisto_everything varnisto_windows varnisto_shell varnisto_settings varnisto_onboarding
    varnisto_preview varnisto_widgets)

# The main() for a program of these libraries.
function(_varnisto_main_for libraries plain windows result)
    set(chosen ${plain})
    foreach(library IN LISTS libraries)
        if(library IN_LIST VARNISTO_WINDOW_LIBRARIES AND TARGET ${windows})
            set(chosen ${windows})
        endif()
    endforeach()
    set(${result} ${chosen} PARENT_SCOPE)
endfunction()

function(varnisto_add_test)
    cmake_parse_arguments(T "X11" "NAME;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    _varnisto_main_for("${T_LIBRARIES}" varnisto_test_main varnisto_windows_test_main test_main)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} ${test_main} GTest::gtest GTest::gmock)
    _varnisto_register(${T_NAME} "${T_X11}" ${T_TIMEOUT} "unit")
endfunction()

function(varnisto_add_benchmark)
    cmake_parse_arguments(B "X11" "NAME" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    _varnisto_main_for("${B_LIBRARIES}" varnisto_bench_main varnisto_windows_bench_main bench_main)
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBRARIES} ${bench_main} benchmark::benchmark)
    _varnisto_register(${B_NAME} "${B_X11}" 1800 "bench")
endfunction()

function(varnisto_add_font_tests)
    cmake_parse_arguments(F "X11" "TARGET;FILTER" "" ${ARGN})
    if(NOT TARGET ${F_TARGET})
        return()
    endif()
    set(arguments)
    if(F_FILTER)
        set(arguments "--gtest_filter=${F_FILTER}")
    endif()
    foreach(family IN LISTS VARNISTO_TEST_FONTS)
        string(REPLACE " " "" slug "${family}")
        set(name ${F_TARGET}_font_${slug})
        if(F_X11)
            add_test(NAME ${name} COMMAND ${VARNISTO_WITH_TEMP_HOME} ${VARNISTO_WITH_X11} ${VARNISTO_WITH_FONT}
                                          "${family}" $<TARGET_FILE:${F_TARGET}> ${arguments})
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS "unit;fonts;x11"
                                                     TIMEOUT 600)
        else()
            add_test(NAME ${name} COMMAND ${VARNISTO_WITH_TEMP_HOME} ${VARNISTO_WITH_FONT} "${family}"
                                          $<TARGET_FILE:${F_TARGET}> ${arguments})
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "unit;fonts"
                                                     TIMEOUT 300)
        endif()
    endforeach()
endfunction()
