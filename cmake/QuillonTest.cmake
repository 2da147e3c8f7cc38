# One call adds a test executable and registers it with CTest.
#   quillon_add_test(NAME name SOURCES a_test.cpp [helper.cpp...] LIBS lib... [GTEST] [QT] [LABELS l...] [TIMEOUT s])
# Every test links the shared test support (tests/support). GTEST links
# GoogleTest's main and lists the cases individually; QT runs the QtTest
# executable headless (offscreen) with its own configuration folder, and
# moc over its sources (only the Qt targets pay for moc).
#
# One test file makes one test, named for its area and its file: the folder
# under tests/, "_", and the file's name without "_test.cpp".
# tests/core/sort_test.cpp is core_sort; a name that already begins with
# its area does not repeat it (tests/cli/cli_test.cpp is cli,
# tests/robust/robust_window_test.cpp is robust_window). Other SOURCES are
# helpers, whose names do not end in _test. A name off this rule stops the
# configuration.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quillon_test_name out sources)
  get_filename_component(area "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(test_files ${sources})
  list(FILTER test_files INCLUDE REGEX "_test\\.cpp$")
  list(LENGTH test_files count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "quillon_add_test: one *_test.cpp file per test, not ${count} (${sources})")
  endif()
  get_filename_component(stem "${test_files}" NAME)
  string(REGEX REPLACE "_test\\.cpp$" "" stem "${stem}")
  if(stem STREQUAL area OR stem MATCHES "^${area}_")
    set(${out} "${stem}" PARENT_SCOPE)
  else()
    set(${out} "${area}_${stem}" PARENT_SCOPE)
  endif()
endfunction()

function(quillon_add_test)
  cmake_parse_arguments(T "GTEST;QT" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  quillon_test_name(expected "${T_SOURCES}")
  if(NOT T_NAME STREQUAL expected)
    message(FATAL_ERROR "quillon_add_test: the test of ${T_SOURCES} is named ${expected}, not ${T_NAME}")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} quillon_test_support)
  target_compile_definitions(${T_NAME} PRIVATE QUILLON_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  quillon_warnings(${T_NAME})
  if(T_GTEST)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    # XDG_CONFIG_HOME names a folder that does not exist, so that a language
    # file in the user's own configuration folder cannot reach the tests.
    set(env "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox --disable-background-networking;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}-no-config")
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "${env}")
  endif()
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
    # QtTest puts the build folder into every test's main (for QFINDTESTDATA,
    # which the tests do not use; they have QUILLON_TEST_DATA): as an
    # absolute path it would make ccache compile each test anew in every
    # clone, so it is given relative to the build's root.
    file(RELATIVE_PATH build_dir ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON QT_TESTCASE_BUILDDIR ${build_dir})
  endif()
endfunction()
