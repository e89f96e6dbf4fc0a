# Where an installed Ondix keeps its files, and the packages made from the install by
# CPack (scripts/package.sh): a Debian package natively, a zip from the Windows build.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/appinfo.h ONDIX_VERSION_LINE REGEX "kVersion = \"[^\"]+\"")
string(REGEX REPLACE ".*kVersion = \"([^\"]+)\".*" "\\1" ONDIX_VERSION "${ONDIX_VERSION_LINE}")

if(WIN32)
  # One folder: the program, its defaults file and the README as text.
  install(TARGETS ondix RUNTIME DESTINATION .)
  install(FILES ondix_defaults.ini DESTINATION .)
  install(FILES README.md DESTINATION . RENAME README.txt)
else()
  # The program and its defaults file in a folder of their own; the command on PATH is a
  # link to the program, which finds its defaults file beside its real path.
  set(ONDIX_PROGRAM_DIR lib/ondix)
  set(staging ${CMAKE_BINARY_DIR}/packaging)
  file(MAKE_DIRECTORY ${staging})
  install(TARGETS ondix RUNTIME DESTINATION ${ONDIX_PROGRAM_DIR})
  install(FILES ondix_defaults.ini DESTINATION ${ONDIX_PROGRAM_DIR})
  file(CREATE_LINK ../${ONDIX_PROGRAM_DIR}/ondix ${staging}/ondix SYMBOLIC)
  install(FILES ${staging}/ondix DESTINATION bin)
  install(FILES packaging/ondix.bash-completion DESTINATION share/bash-completion/completions
          RENAME ondix)

  # Documentation: the README, the copyright file and a changelog, as Debian keeps them.
  string(TIMESTAMP ONDIX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ONDIX_MAINTAINER "Ondix developers <ondix@users.noreply.github.com>"
      CACHE STRING "Maintainer named in the Debian package")
  configure_file(packaging/changelog.in ${staging}/changelog @ONLY)
  add_custom_command(OUTPUT ${staging}/changelog.gz
    COMMAND gzip -9nc ${staging}/changelog > ${staging}/changelog.gz
    DEPENDS ${staging}/changelog VERBATIM)
  install(FILES README.md packaging/copyright ${staging}/changelog.gz DESTINATION share/doc/ondix)

  # The manual page, made from "ondix --help" and "ondix --version" by help2man, with the
  # sections on files and environment added. The program runs with a private per-user
  # folder, so that the build never touches the builder's own.
  find_program(HELP2MAN help2man)
  set(man ${staging}/ondix.1)
  set(doc_outputs ${staging}/changelog.gz)
  if(HELP2MAN)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/appdata
      COMMAND ${CMAKE_COMMAND} -E env APPDATA=${staging}/appdata
              ${HELP2MAN} --no-info --section 1
              "--name=manage audio repeaters (SoX processes, Virtual Audio Cable windows)"
              --include ${CMAKE_SOURCE_DIR}/packaging/ondix.h2m --output ${man} $<TARGET_FILE:ondix>
      COMMAND gzip -9nf ${man}
      DEPENDS ondix ${CMAKE_SOURCE_DIR}/packaging/ondix.h2m
      VERBATIM)
    list(APPEND doc_outputs ${man}.gz)
    install(FILES ${man}.gz DESTINATION share/man/man1)
  else()
    message(WARNING "help2man not found: the package will have no manual page")
  endif()
  add_custom_target(packagedocs ALL DEPENDS ${doc_outputs})
endif()

set(CPACK_PACKAGE_NAME ondix)
set(CPACK_PACKAGE_VENDOR "Ondix developers")
set(CPACK_PACKAGE_VERSION ${ONDIX_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console manager of audio repeaters")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Ondix starts, lists and closes audio repeaters: SoX processes carrying sound from one "
  "audio device or file to another and, on Windows, the Audio Repeater windows of "
  "Virtual Audio Cable. Repeaters can be saved by name and launched again.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ondix-${ONDIX_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ONDIX_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: what the program links against (found by dpkg-shlibdeps). The libraries it
  # loads only when needed, and SoX, are recommended: without one, Ondix says what is
  # missing when it is first needed.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sox, libsox-fmt-pulse, libpulse0, libedit2, libcurl4")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
endif()
include(CPack)
