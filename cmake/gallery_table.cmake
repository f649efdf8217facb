# The README's gallery table, written from programs.txt between the two
# marker comments around it: a row for each program, its recorded demo
# (docs/gallery/NAME.gif) and its line of the list.
#   cmake -P cmake/gallery_table.cmake              rewrites the table (./lab gallery does it too)
#   cmake -DCHECK=ON -P cmake/gallery_table.cmake   fails, saying how to fix it, where the table differs
# README and MANIFEST name other files than the tree's README.md and programs.txt.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/programs.cmake)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH root)
if(NOT README)
  set(README ${root}/README.md)
endif()
if(NOT MANIFEST)
  set(MANIFEST ${root}/programs.txt)
endif()

set(begin_marker "<!-- gallery: written from programs.txt by ./lab gallery; edit the list, not the table -->\n")
set(end_marker "<!-- end of gallery -->\n")

rasterclass_read_programs(${MANIFEST})
set(table "| program | what its algorithm does, and what to watch for |\n|---|---|\n")
foreach(name IN LISTS RASTERCLASS_PROGRAMS)
  string(APPEND table "| ![${name}](docs/gallery/${name}.gif) | `${name}`: ${RASTERCLASS_PROGRAM_${name}_about} |\n")
endforeach()

file(READ ${README} readme)
string(FIND "${readme}" "${begin_marker}" begin)
string(FIND "${readme}" "${end_marker}" end)
if(begin EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README} has no gallery table between the lines\n${begin_marker}${end_marker}")
endif()
string(LENGTH "${begin_marker}" begin_length)
math(EXPR table_start "${begin} + ${begin_length}")
math(EXPR table_length "${end} - ${table_start}")
string(SUBSTRING "${readme}" ${table_start} ${table_length} shown)

if(shown STREQUAL table)
  return()
endif()
if(CHECK)
  # unwrapped, so that the command can be copied whole
  message(NOTICE "The gallery table in ${README} differs from what ${MANIFEST} gives. Write it afresh with\n"
                 "  cmake -P ${CMAKE_CURRENT_LIST_FILE}\n"
                 "(./lab gallery does it too, recording the demos as well).")
  message(FATAL_ERROR "The README's gallery table is out of date")
endif()
string(SUBSTRING "${readme}" 0 ${table_start} before)
string(SUBSTRING "${readme}" ${end} -1 after)
file(WRITE ${README} "${before}${table}${after}")
message(STATUS "Wrote the gallery table of ${README}")
