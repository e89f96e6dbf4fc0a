# Libraries each build links against.
find_package(Threads REQUIRED)
set(ONDIX_PLATFORM_LIBS)
if(WIN32)
  list(APPEND ONDIX_PLATFORM_LIBS winmm shell32 ntdll)
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
else()
  # libedit and libpulse are loaded at run time, when first needed: only their headers
  # are used at build time.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBEDIT REQUIRED libedit)
  pkg_check_modules(LIBPULSE REQUIRED libpulse)
  include_directories(${LIBEDIT_INCLUDE_DIRS} ${LIBPULSE_INCLUDE_DIRS})
  list(APPEND ONDIX_PLATFORM_LIBS ${CMAKE_DL_LIBS})
  # The C++ runtime linked in: fewer libraries to map and relocate at every start. The
  # sanitizers' runtimes are shared libraries that replace parts of it: not there.
  if(NOT ONDIX_SANITIZE AND NOT ONDIX_FUZZ)
    add_link_options(-static-libstdc++ -static-libgcc)
  endif()
endif()
