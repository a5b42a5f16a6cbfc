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

# Test files that keep a program of their own. The kill trials are slow and run apart; the
# others get sanitizer options of their own (tests/sanitizer/sanitizer.cmake), which a shared
# program would hand to its neighbours too.
set(QV_OWN_PROGRAM
  reliability/kill_import_test reliability/kill_playlist_test reliability/kill_trial_test reliability/kill_drive_test
  ui/controls_grid_identity_test platform/web_browser_test ui/radio_webengine_test platform/mpv_video_test)
set(QV_SLOW_TESTS kill_import_test kill_playlist_test kill_trial_test kill_drive_test)

# Every test program and what they start; scripts/sanitize.sh builds this target alone.
add_custom_target(qv_tests)
# The main window as a process of its own with fake dialogs, for the reliability tests that
# kill it, run two copies at once or limit its writes; the screenshot test starts the program.
add_executable(qv_driver tests/reliability/qv_driver.cpp)
target_include_directories(qv_driver PRIVATE tests src)
target_link_libraries(qv_driver PRIVATE qv_ui)
qv_own_target(qv_driver)
add_dependencies(qv_tests qv_driver qvplayer)

# One test program of the given floor from the given sources, its cases known to ctest.
function(qv_test_program program floor)
  add_executable(${program} ${ARGN})
  target_include_directories(${program} PRIVATE tests src)
  target_link_libraries(${program} PRIVATE ${QV_FLOOR_${floor}} GTest::gmock)
  target_precompile_headers(${program} PRIVATE ${QV_PCH_${floor}})
  qv_own_target(${program})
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
  # Cases are named by index, not by their parameter (which may print addresses). They get their
  # properties once listed: gtest_discover_tests would split the lists.
  gtest_discover_tests(${program} TEST_PREFIX "${floor}." TEST_LIST ${program}_cases NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  set(properties ${CMAKE_BINARY_DIR}/${program}_properties.cmake)
  file(GENERATE OUTPUT ${properties} CONTENT
    "set_tests_properties(\${${program}_cases} PROPERTIES ENVIRONMENT \"${env}\" LABELS \"${labels}\" TIMEOUT 600)\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# The floors' programs: <floor>_tests from every file of the folder, apart from those above.
foreach(floor xbase media platform logic ui reliability)
  file(GLOB sources CONFIGURE_DEPENDS tests/${floor}/*_test.cpp)
  set(shared)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    if("${floor}/${name}" IN_LIST QV_OWN_PROGRAM)
      qv_test_program(${name} ${floor} ${src})
    else()
      list(APPEND shared ${src})
    endif()
  endforeach()
  if(shared)
    qv_test_program(${floor}_tests ${floor} ${shared})
  endif()
endforeach()

