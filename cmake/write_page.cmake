# Writes the page with its list of programs: web/index.html with the marker
# comment in #programs replaced by an item for each program of programs.txt,
# the shape web/app.js wires up:
#   <li data-program="NAME"><button type="button">NAME</button>
#     <p>what its algorithm does and what to watch for</p></li>
# Run at build time by cmake/browser.cmake:
#   cmake -DPAGE=web/index.html -DMANIFEST=programs.txt -DOUTPUT=site/index.html -P cmake/write_page.cmake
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
  string(APPEND items "${indent}<li data-program=\"${name_html}\"><button type=\"button\">${name_html}</button>\n"
                      "${indent}  <p>${about}</p></li>\n")
endforeach()
string(REPLACE "${marker}" "${items}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
