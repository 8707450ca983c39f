# A format family's library: every .cpp of its folder, linking the engine core (and whatever
# else the family names after the call), registered for the format list; its tests/ folder
# becomes the family's test program.
function(orvix_format_library family)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target orvix_format_${family})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC orvix_engine_core orvix_options ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ORVIX_FORMAT_LIBRARIES ${target})
  orvix_add_test_dir(format_${family}_tests tests ${target})
endfunction()
