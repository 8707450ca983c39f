# One GoogleTest executable per module: every tests/*_test.cpp of the module folder.
include(CTest)
find_package(GTest REQUIRED)
include(GoogleTest)

function(orvix_add_test_dir name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_support.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main orvix_options)
  target_compile_definitions(${name} PRIVATE
    ORVIX_CORPUS_DIR="${ORVIX_CORPUS_DIR}"
    ORVIX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${dir}/data"
    ORVIX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ORVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TZ=Europe/Berlin" LABELS ${name})
endfunction()
