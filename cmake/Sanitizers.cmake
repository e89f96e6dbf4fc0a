# Sanitizer and fuzzing builds of the native program.
#   -DONDIX_SANITIZE=address  AddressSanitizer and UndefinedBehaviorSanitizer, stopping at
#                             the first report (no recovery)
#   -DONDIX_SANITIZE=thread   ThreadSanitizer
#   -DONDIX_SANITIZE=undefined UndefinedBehaviorSanitizer alone, stopping at the first
#                             report: the fast build for long fuzz runs
#   -DONDIX_FUZZ=ON           libFuzzer targets in fuzz/ (clang only); every library is
#                             built with the fuzzer's coverage instrumentation
set(ONDIX_SANITIZE "" CACHE STRING "Sanitizer build: address, thread, undefined or empty")
option(ONDIX_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ONDIX_SANITIZE OR ONDIX_FUZZ)
  if(WIN32)
    message(FATAL_ERROR "Sanitizer and fuzzing builds are native builds")
  endif()
  add_compile_options(-fno-omit-frame-pointer)
endif()

if(ONDIX_SANITIZE STREQUAL "address")
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${flags})
  add_link_options(${flags})
elseif(ONDIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
elseif(ONDIX_SANITIZE STREQUAL "undefined")
  set(flags -fsanitize=undefined -fno-sanitize-recover=all)
  add_compile_options(${flags})
  add_link_options(${flags})
elseif(ONDIX_SANITIZE)
  message(FATAL_ERROR "ONDIX_SANITIZE must be address, thread or undefined, not ${ONDIX_SANITIZE}")
endif()

if(ONDIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ONDIX_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
