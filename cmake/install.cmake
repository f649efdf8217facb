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
