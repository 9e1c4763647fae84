include(GoogleTest)

# sorvane_add_test(NAME <exe> LABEL <unit|media|network|display|ui>
#                  SOURCES <files...> LIBS <targets...> [TIMEOUT <s>]
#                  [ENGINE <engine target>])
# One GoogleTest binary whose cases CTest runs one by one (so `ctest -j`
# spreads them over the cores), labelled for `ctest -L`.
function(sorvane_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;ENGINE" "SOURCES;LIBS" ${ARGN})
  if(NOT T_ENGINE)
    set(T_ENGINE sorvane_engine_fake)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The engine behind the bridge, when the test links it: the fake unless named.
  set_target_properties(${T_NAME} PROPERTIES SORVANE_ENGINE ${T_ENGINE})
  target_compile_definitions(${T_NAME} PRIVATE
    SORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SORVANE_SHARED_FIXTURES="${PROJECT_SOURCE_DIR}/../shared/fixtures"
    SORVANE_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()
