# GoogleTest for the Windows build, compiled from the sources Debian's googletest package
# installs. Gives the same targets as find_package(GTest): GTest::gtest, GTest::gtest_main.
set(ONDIX_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${ONDIX_GTEST_SOURCE_DIR}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${ONDIX_GTEST_SOURCE_DIR} "
                      "(install Debian's googletest package)")
endif()

add_library(ondix_gtest STATIC ${ONDIX_GTEST_SOURCE_DIR}/src/gtest-all.cc)
target_include_directories(ondix_gtest SYSTEM
  PUBLIC ${ONDIX_GTEST_SOURCE_DIR}/include
  PRIVATE ${ONDIX_GTEST_SOURCE_DIR})
target_compile_options(ondix_gtest PRIVATE -w)
target_link_libraries(ondix_gtest PUBLIC Threads::Threads)

add_library(ondix_gtest_main STATIC ${ONDIX_GTEST_SOURCE_DIR}/src/gtest_main.cc)
target_compile_options(ondix_gtest_main PRIVATE -w)
target_link_libraries(ondix_gtest_main PUBLIC ondix_gtest)

add_library(GTest::gtest ALIAS ondix_gtest)
add_library(GTest::gtest_main ALIAS ondix_gtest_main)
