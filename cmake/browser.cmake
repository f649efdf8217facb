# The browser build, made with emscripten: every program is a module that
# the page instantiates afresh for each run, in site/ beside the page's own
# files (web/). Included by the top-level CMakeLists.txt.

set(RASTERCLASS_SITE ${CMAKE_BINARY_DIR}/site)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${RASTERCLASS_SITE})

# The end of a run is thrown from any depth of the program to its entry.
add_compile_options(-fexceptions)

# A sleep of Asyncify saves the program's whole call stack: 2,388 calls of
# the 8-connected fill, which sleeps at every pixel, take under 256 KB.
math(EXPR rasterclass_asyncify_bytes "16 * 1024 * 1024")
add_link_options(
  -fexceptions
  # every wait of the program sleeps, handing the thread to the page
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=${rasterclass_asyncify_bytes}
  # The recursive fills nest thousands of calls deep, but keep their
  # variables on the engine's own stack: this stack, in the module's memory,
  # holds only what has an address, and 5,041 calls of the 4-connected fill
  # use under 64 KB of it (and the stack test's reserve of 256 KB).
  -sTOTAL_STACK=8MB
  -sINITIAL_MEMORY=64MB
  -sALLOW_MEMORY_GROWTH=1
  # the page makes an instance, writes polyfile's text.txt into its file
  # system and starts main with the run's arguments
  -sMODULARIZE=1
  -sINVOKE_RUN=0
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall,cwrap,allocateUTF8
)

# Asyncify rewrites every function that may be on the stack when the
# program sleeps, so that the stack can be put away and brought back, and
# counts as such every function that makes an indirect call. These make
# one but are never on the stack at a sleep: left as they are, the modules
# are 18 % smaller and link faster, and their allocations skip the
# rewriting's checks. (Linked with -sASSERTIONS=1, a module traps where a
# function left alone is on the stack at a sleep: the tests pass so.)
set(rasterclass_never_asleep
  "CLI::*"             # the options, read before the program starts
  "operator new*"      # its indirect call is to the new-handler, which is never set
  "std::__2::locale*"  # the locale's facets, which call nothing of ours
  "std::terminate*")   # calls the terminate handler, which ends the run
# a file, one name a line, since the names hold spaces and wildcards
set(rasterclass_never_asleep_file ${CMAKE_BINARY_DIR}/modules/never_asleep.txt)
list(JOIN rasterclass_never_asleep "\n" rasterclass_never_asleep_text)
file(CONFIGURE OUTPUT ${rasterclass_never_asleep_file} CONTENT "${rasterclass_never_asleep_text}\n" @ONLY)
add_link_options(-sASYNCIFY_REMOVE=@${rasterclass_never_asleep_file})

# Most of a module's link is the optimiser's work on the module after
# Asyncify's rewriting: at -O2 it takes a quarter less processor time than
# at -O3, for a module of the same size and, by turns against it, the same
# pace (docs/performance.md).
add_link_options(-O2)

# Each program's module names its factory after the program, and the
# program's messages name it as on the command line (not "this.program").
function(rasterclass_browser_module name)
  set(name_js ${CMAKE_BINARY_DIR}/modules/${name}.pre.js)
  file(CONFIGURE OUTPUT ${name_js} CONTENT "Module['thisProgram'] = Module['thisProgram'] || '${name}';\n" @ONLY)
  target_link_options(${name} PRIVATE -sEXPORT_NAME=create_${name} --pre-js ${name_js})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${name_js} ${rasterclass_never_asleep_file})
endfunction()

# The page's files go beside the modules: the page with its list of
# programs written from programs.txt, the rest (scripts, style, icon) as
# they are, and the GIF and PNG encoders that npm installs for it.
file(GLOB rasterclass_page_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/*.js
  ${CMAKE_SOURCE_DIR}/web/*.mjs
  ${CMAKE_SOURCE_DIR}/web/*.css
  ${CMAKE_SOURCE_DIR}/web/*.svg
  ${CMAKE_SOURCE_DIR}/web/node_modules/gifenc/dist/gifenc.esm.js)
add_custom_command(OUTPUT ${RASTERCLASS_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/web/index.html -DMANIFEST=${CMAKE_SOURCE_DIR}/programs.txt
          -DCONTROLS=${CMAKE_SOURCE_DIR}/platform/backends/controls.h
          -DOUTPUT=${RASTERCLASS_SITE}/index.html -P ${CMAKE_SOURCE_DIR}/cmake/write_page.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/programs.txt
          ${CMAKE_SOURCE_DIR}/platform/backends/controls.h
          ${CMAKE_SOURCE_DIR}/cmake/write_page.cmake ${CMAKE_SOURCE_DIR}/cmake/programs.cmake
  COMMENT "Writing the page's list of programs into site/index.html")
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RASTERCLASS_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${rasterclass_page_files} ${RASTERCLASS_SITE}
  DEPENDS ${RASTERCLASS_SITE}/index.html
  COMMENT "Copying the page into site/")

# Copies the ES modules (*.js) that npm installed under web/node_modules/FROM
# into site/TO, in their folders, since they import one another by relative
# paths; the page's import map names where each package stands.
function(rasterclass_page_modules from to)
  set(source ${CMAKE_SOURCE_DIR}/web/node_modules/${from})
  file(GLOB_RECURSE modules CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.js)
  foreach(module ${modules})
    add_custom_command(TARGET page POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}/${module} ${RASTERCLASS_SITE}/${to}/${module})
  endforeach()
endfunction()

# the PNG encoder, loaded on first use, and the two packages it imports
rasterclass_page_modules(fast-png/lib fast-png)
rasterclass_page_modules(fflate/esm fflate)
rasterclass_page_modules(iobuffer/lib iobuffer)
