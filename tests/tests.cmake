# The tests, by floor: the tests of a folder make one program that links that floor's library and
# nothing above it (tests/xbase the engine alone, tests/media qv_media, tests/platform
# qv_platform, tests/logic qv_logic, tests/ui and tests/reliability the windows). ctest runs
# every test case on its own (gtest_discover_tests), so a case can be run alone with
# `ctest -R <name>`, and a case that changes process-wide state (the application, the current
# folder, the environment) cannot touch the next. Each case carries the label of its floor;
# the kill trials carry `slow` as well.
include(GoogleTest)

set(QV_TEST_DATA ${CMAKE_SOURCE_DIR}/tests/data)
set(QV_TEST_ENV QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox QTWEBENGINE_DISABLE_SANDBOX=1)

# The test programs' main: gtest inside a QCoreApplication (media) or a QApplication (the floors
# with widgets). The engine's tests use gtest's own main: no Qt at all.
add_library(qv_testmain_core STATIC tests/support/testmain.cpp)
target_link_libraries(qv_testmain_core PUBLIC GTest::gtest Qt6::Core)
add_library(qv_testmain_gui STATIC tests/support/testmain.cpp)
target_compile_definitions(qv_testmain_gui PRIVATE QV_TEST_WIDGETS)
target_link_libraries(qv_testmain_gui PUBLIC GTest::gtest Qt6::Widgets)
foreach(main qv_testmain_core qv_testmain_gui)
  qv_own_target(${main})
endforeach()

# What each floor's tests link, and which headers they share precompiled.
set(QV_FLOOR_xbase qv_xbase GTest::gtest_main)
set(QV_FLOOR_media qv_media qv_testmain_core)
set(QV_FLOOR_platform qv_platform qv_testmain_gui Qt6::Test)
set(QV_FLOOR_logic qv_logic qv_testmain_gui Qt6::Test)
set(QV_FLOOR_ui qv_ui qv_testmain_gui Qt6::Test)
set(QV_FLOOR_reliability qv_ui qv_testmain_gui Qt6::Test)
set(QV_PCH_STD <gtest/gtest.h> <algorithm> <functional> <map> <random> <set> <string> <vector>)
set(QV_PCH_CORE ${QV_PCH_STD} <QByteArray> <QDir> <QFile> <QFileInfo> <QProcess> <QString> <QStringList>
  <QTemporaryDir>)
set(QV_PCH_GUI ${QV_PCH_CORE} <QApplication> <QTableView> <QTest> <QWidget>)
set(QV_PCH_xbase ${QV_PCH_STD})
set(QV_PCH_media ${QV_PCH_CORE})
set(QV_PCH_platform ${QV_PCH_GUI})
set(QV_PCH_logic ${QV_PCH_CORE})
set(QV_PCH_ui ${QV_PCH_GUI})
set(QV_PCH_reliability ${QV_PCH_GUI})
# Programs that link the same libraries compile alike and share one precompiled header: the
# first program of each group builds it, the others reuse it.
set(QV_PCH_GROUP_reliability ui)

# Test files that keep a program of their own. The kill trials are slow and run apart; the
# others get sanitizer options of their own (tests/sanitizer/sanitizer.cmake), which a shared
# program would hand to its neighbours too.
set(QV_OWN_PROGRAM
  reliability/kill_import_test reliability/kill_playlist_test reliability/kill_trial_test reliability/kill_drive_test
  ui/controls_grid_identity_test platform/web_browser_test ui/radio_webengine_test platform/mpv_video_test)
set(QV_SLOW_TESTS kill_import_test kill_playlist_test kill_trial_test kill_drive_test)

# CI runs each test suite in one process (tests/suites.cmake) and the kill trials case by case;
# by default every case runs on its own.
option(QV_TEST_BY_SUITE "ctest runs the cases of a test suite in one process" OFF)

# Every test program and what they start; scripts/sanitize.sh builds this target alone.
add_custom_target(qv_tests)
# The main window as a process of its own with fake dialogs, for the reliability tests that
# kill it, run two copies at once or limit its writes; the screenshot test starts the program.
add_executable(qv_driver tests/reliability/qv_driver.cpp)
target_include_directories(qv_driver PRIVATE tests src)
target_link_libraries(qv_driver PRIVATE qv_ui)
qv_own_target(qv_driver)
add_dependencies(qv_tests qv_driver qvplayer)

# The precompiled header of a test program: its own for the first program of its group.
function(qv_test_pch program floor)
  set(group ${floor})
  if(DEFINED QV_PCH_GROUP_${floor})
    set(group ${QV_PCH_GROUP_${floor}})
  endif()
  get_property(owner GLOBAL PROPERTY QV_PCH_OWNER_${group})
  if(owner)
    target_precompile_headers(${program} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${program} PRIVATE ${QV_PCH_${floor}})
    set_property(GLOBAL PROPERTY QV_PCH_OWNER_${group} ${program})
  endif()
endfunction()

# One test program of the given floor from the given sources, its cases known to ctest.
function(qv_test_program program floor)
  add_executable(${program} ${ARGN})
  target_include_directories(${program} PRIVATE tests src)
  target_link_libraries(${program} PRIVATE ${QV_FLOOR_${floor}} GTest::gmock)
  qv_own_target(${program})
  if(QV_QUICK_BUILD)
    target_compile_options(${program} PRIVATE -O1)
  endif()
  qv_test_pch(${program} ${floor})
  target_compile_definitions(${program} PRIVATE QV_TEST_DATA="${QV_TEST_DATA}" QV_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(qv_tests ${program})
  if(floor STREQUAL "reliability")
    add_dependencies(${program} qv_driver)
  endif()
  set(labels ${floor})
  if(program IN_LIST QV_SLOW_TESTS)
    list(APPEND labels slow)
  endif()
  set(env ${QV_TEST_ENV})
  if(QV_SANITIZE)
    qv_sanitizer_env(${program} env)
  endif()
  set(properties ${CMAKE_BINARY_DIR}/${program}_properties.cmake)
  if(QV_TEST_BY_SUITE AND NOT program IN_LIST QV_SLOW_TESTS)
    file(GENERATE OUTPUT ${properties} CONTENT "set(program \"$<TARGET_FILE:${program}>\")
set(prefix \"${floor}.\")
set(env \"${env}\")
set(labels \"${labels}\")
include(\"${CMAKE_SOURCE_DIR}/tests/suites.cmake\")\n")
  else()
    # Cases are named by index, not by their parameter (which may print addresses). They get
    # their properties once listed: gtest_discover_tests would split the lists. The kill trials
    # are started first: they take longest.
    gtest_discover_tests(${program} TEST_PREFIX "${floor}." TEST_LIST ${program}_cases NO_PRETTY_VALUES
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
    set(cost 1)
    if(program IN_LIST QV_SLOW_TESTS)
      set(cost 1000)
    endif()
    file(GENERATE OUTPUT ${properties} CONTENT
      "set_tests_properties(\${${program}_cases} PROPERTIES ENVIRONMENT \"${env}\" LABELS \"${labels}\" TIMEOUT 600 COST ${cost})\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# The floors' programs: <floor>_tests from every file of the folder, apart from those above
# (made after it, so that they reuse its precompiled header).
foreach(floor xbase media platform logic ui reliability)
  file(GLOB sources CONFIGURE_DEPENDS tests/${floor}/*_test.cpp)
  set(shared)
  set(own)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    if("${floor}/${name}" IN_LIST QV_OWN_PROGRAM)
      list(APPEND own ${src})
    else()
      list(APPEND shared ${src})
    endif()
  endforeach()
  if(shared)
    qv_test_program(${floor}_tests ${floor} ${shared})
  endif()
  foreach(src ${own})
    get_filename_component(name ${src} NAME_WE)
    qv_test_program(${name} ${floor} ${src})
  endforeach()
endforeach()

