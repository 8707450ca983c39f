# Warning and sanitizer flags shared by every target of the project.
add_library(orvix_options INTERFACE)
target_compile_options(orvix_options INTERFACE -Wall -Wextra -Wshadow=local -Wno-missing-field-initializers)
target_compile_definitions(orvix_options INTERFACE _FILE_OFFSET_BITS=64 _LARGEFILE64_SOURCE)
if(ORVIX_WERROR)
  target_compile_options(orvix_options INTERFACE -Werror)
endif()
if(ORVIX_SANITIZE)
  target_compile_options(orvix_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(orvix_options INTERFACE -fsanitize=address,undefined)
endif()
if(ORVIX_LIBFUZZER)
  # Coverage for the fuzzer must reach the engine, not only the fuzz targets' own files.
  target_compile_options(orvix_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(orvix_options INTERFACE -Wno-unknown-warning-option)
endif()
