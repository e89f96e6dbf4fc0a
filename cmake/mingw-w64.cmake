# Cross build for 64-bit Windows with mingw-w64 (posix thread model). Programs built here
# run on this machine through Wine; scripts/wine-run.sh sets up the private Wine prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ONDIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ONDIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and the test discovery run the built programs through Wine.
get_filename_component(ONDIX_TOOLCHAIN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ONDIX_TOOLCHAIN_SOURCE_DIR}/scripts/wine-run.sh")
