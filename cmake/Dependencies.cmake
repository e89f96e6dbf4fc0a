# Libraries each build links against.
find_package(Threads REQUIRED)
set(ONDIX_PLATFORM_LIBS)
if(WIN32)
  list(APPEND ONDIX_PLATFORM_LIBS winmm shell32 ntdll winhttp ole32 uuid)
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  # libedit, libpulse and libcurl are loaded at run time, when first needed: only their
  # headers are used at build time.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBEDIT REQUIRED libedit)
  pkg_check_modules(LIBPULSE REQUIRED libpulse)
  pkg_check_modules(LIBCURL REQUIRED libcurl)
  include_directories(${LIBEDIT_INCLUDE_DIRS} ${LIBPULSE_INCLUDE_DIRS} ${LIBCURL_INCLUDE_DIRS})
  list(APPEND ONDIX_PLATFORM_LIBS ${CMAKE_DL_LIBS})
  # The C++ runtime linked in: fewer libraries to map and relocate at every start. The
  # sanitizers' runtimes are shared libraries that replace parts of it: not there.
  if(NOT ONDIX_SANITIZE AND NOT ONDIX_FUZZ)
    add_link_options(-static-libstdc++ -static-libgcc)
  endif()
endif()

# JSON for the machine-readable listings: nlohmann/json, header-only (Debian's
# nlohmann-json3-dev). The headers are copied into the build folder, so that the Windows
# build takes them without the host's other headers on its include path.
find_path(ONDIX_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT ONDIX_JSON_HEADERS)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
endif()
set(ONDIX_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(COPY ${ONDIX_JSON_HEADERS}/nlohmann DESTINATION ${ONDIX_JSON_INCLUDE})
