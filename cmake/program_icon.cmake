# Makes a program's icons from its own picture (cmake -P, for the build):
# runs its demo headless into a fresh folder of snapshots, then has
# rcinstallfiles make the icons of every size from them.
#   -DPROGRAM=EXECUTABLE -DROOT=SOURCES -DDEMO=KEYS -DARGS=LIST -DSHOTS=DIR
#   -DWRITER=rcinstallfiles -DICON=NAME -DOUT=DIR -DSIZES=LIST
file(REMOVE_RECURSE ${SHOTS})
file(MAKE_DIRECTORY ${SHOTS})
# the demo's arguments are files relative to the sources, as programs.txt names them
execute_process(COMMAND ${PROGRAM} --headless --keys @${DEMO} --snapshot-dir ${SHOTS} ${ARGS}
                WORKING_DIRECTORY ${ROOT} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}'s demo ended with ${status}")
endif()
execute_process(COMMAND ${WRITER} icons ${ICON} ${SHOTS} ${OUT} ${SIZES} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the icons of ${ICON} were not written")
endif()
file(REMOVE_RECURSE ${SHOTS})
