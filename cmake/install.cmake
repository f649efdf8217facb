# What `cmake --install BUILD --prefix PREFIX` puts where, in the layout
# the top-level CMakeLists.txt names (RASTERCLASS_INSTALL_*), every part
# found from the launcher's own place so the installation can be moved:
#   bin/                        the programs, and the launcher as rasterclass
#   lib/rasterclass/            the checker, its launcher and rcexercise; kit/, the programs' check kits
#   share/rasterclass/          programs.txt, each program's folder (sources, demo script, cases,
#                               gloss table, polyfile's text.txt), common/ and exercises/
#   share/applications/, share/icons/hicolor/, share/man/
#                               a desktop entry and an icon a program, and the man pages, all
#                               written at build time from programs.txt, the README and the
#                               programs' own pictures
# Included by the top-level CMakeLists.txt for the native build.

install(TARGETS ${RASTERCLASS_PROGRAMS} RUNTIME DESTINATION ${RASTERCLASS_INSTALL_BIN})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/lab DESTINATION ${RASTERCLASS_INSTALL_BIN} RENAME rasterclass)

# The programs' files as the checker and the exercises read them, in the
# tree's own layout, which programs.txt names.
install(FILES ${PROJECT_SOURCE_DIR}/programs.txt DESTINATION ${RASTERCLASS_INSTALL_DATA})
foreach(folder IN LISTS RASTERCLASS_PROGRAMS ITEMS common exercises)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} DESTINATION ${RASTERCLASS_INSTALL_DATA}
          PATTERN CMakeLists.txt EXCLUDE)
endforeach()

if(TARGET rccheck)
  install(TARGETS rccheck rcrun rcexercise RUNTIME DESTINATION ${RASTERCLASS_INSTALL_TOOLS})
  install(DIRECTORY ${RASTERCLASS_INSTALLED_KITS}/ DESTINATION ${RASTERCLASS_INSTALL_TOOLS}/kit)
endif()

# What the build wrote for the desktop and for man (tools/install).
install(DIRECTORY ${RASTERCLASS_INSTALL_FILES}/applications/ DESTINATION share/applications)
install(DIRECTORY ${RASTERCLASS_INSTALL_FILES}/icons/ DESTINATION share/icons/hicolor)
install(DIRECTORY ${RASTERCLASS_INSTALL_FILES}/man/ DESTINATION share/man)
# The README, and the example of a course's CI job that checks each hand-in.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/rasterclass)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/docs/course-ci.sh DESTINATION share/doc/rasterclass/examples)

# The Debian package of the installation (./lab package, by CPack):
# rasterclass_VERSION_ARCH.deb, installed under /usr. It depends on the
# run-time libraries the installed executables link, as dpkg-shlibdeps
# finds them (SDL2, libpng and giflib among them), and recommends what the
# checker compiles and sandboxes with.
set(RASTERCLASS_PACKAGE_MAINTAINER "rasterclass <rasterclass@example.org>" CACHE STRING
    "The maintainer that the Debian package names")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rasterclass)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small programs that teach classic raster graphics, and a checker of students' routines")
set(CPACK_PACKAGE_DESCRIPTION
    "Eleven interactive programs that demonstrate raster and geometric graphics step by step on a 16-colour
screen (line, seed, span and scan-line fills, homogeneous transformations, perspective wire frames, hidden
faces, clipping), with a desktop entry each, and rasterclass, which runs them, gives students exercises and
checks a class's routines against the reference in a sandbox.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${RASTERCLASS_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "g++, bubblewrap")
include(CPack)
