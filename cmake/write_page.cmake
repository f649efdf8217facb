# Writes the page with its list of programs: web/index.html with the marker
# comment in #programs replaced by an item for each program of programs.txt,
# the shape web/app.js wires up:
#   <li data-program="NAME" data-args="ITS DEMO'S ARGS"><button type="button">NAME</button>
#     <p>what its algorithm does and what to watch for</p></li>
# and the speed slider's data-steps written from the speed keys' steps,
# kSpeedSteps in CONTROLS (platform/backends/controls.h).
# Run at build time by cmake/browser.cmake:
#   cmake -DPAGE=web/index.html -DMANIFEST=programs.txt -DCONTROLS=platform/backends/controls.h
#         -DOUTPUT=site/index.html -P cmake/write_page.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/programs.cmake)

# `text` with the characters that HTML reserves written as entities.
function(rasterclass_html out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

rasterclass_read_programs(${MANIFEST})
file(READ ${PAGE} page)
set(marker_pattern "([ ]*)<!-- programs:[^>]*-->\n")
if(NOT page MATCHES "${marker_pattern}")
  message(FATAL_ERROR "${PAGE} has no <!-- programs: ... --> line where the list of programs goes")
endif()
set(marker "${CMAKE_MATCH_0}")
set(indent "${CMAKE_MATCH_1}")

set(items "")
foreach(name IN LISTS RASTERCLASS_PROGRAMS)
  rasterclass_html(about "${RASTERCLASS_PROGRAM_${name}_about}")
  # a sentence of its own on the page: capitalised, backquoted text as code
  string(SUBSTRING "${about}" 0 1 first)
  string(SUBSTRING "${about}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" about "${first}${rest}")
  rasterclass_html(name_html "${name}")
  # the page has one text box for the file a demo reads
  set(args "${RASTERCLASS_PROGRAM_${name}_args}")
  separate_arguments(arg_list UNIX_COMMAND "${args}")
  list(LENGTH arg_list arg_count)
  if(arg_count GREATER 1)
    message(FATAL_ERROR "${MANIFEST}: ${name}'s demo takes ${arg_count} files; the page gives one a text box")
  endif()
  rasterclass_html(args_html "${args}")
  string(APPEND items "${indent}<li data-program=\"${name_html}\" data-args=\"${args_html}\">"
                      "<button type=\"button\">${name_html}</button>\n"
                      "${indent}  <p>${about}</p></li>\n")
endforeach()
string(REPLACE "${marker}" "${items}" page "${page}")

file(READ ${CONTROLS} controls)
if(NOT controls MATCHES "kSpeedSteps\\[\\] = {([^}]*)}")
  message(FATAL_ERROR "${CONTROLS} has no kSpeedSteps[] = {...}, the steps the page's speed slider takes")
endif()
string(REGEX REPLACE "[ ]*,[ ]*" " " steps "${CMAKE_MATCH_1}")
string(STRIP "${steps}" steps)
set(steps_marker "id=\"speed\" data-steps=\"\"")
if(NOT page MATCHES "${steps_marker}")
  message(FATAL_ERROR "${PAGE} has no speed slider with data-steps=\"\" for its steps")
endif()
string(REPLACE "${steps_marker}" "id=\"speed\" data-steps=\"${steps}\"" page "${page}")
file(WRITE ${OUTPUT} "${page}")
