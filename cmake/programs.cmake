# programs.txt, the list of the programs, read for CMake: by the top-level
# CMakeLists.txt, and by the scripts that write the page's list and the
# README's gallery table (cmake -P), which include this file.

# Reads the manifest: RASTERCLASS_PROGRAMS, the names in the manifest's
# order, and RASTERCLASS_PROGRAM_<name>_<column> for every column its header
# names, each field with the spaces around it taken off; all in the caller's
# scope. A line with fewer fields than the header, or a name given twice,
# stops CMake with the line's number.
function(rasterclass_read_programs manifest)
  file(READ ${manifest} text)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    # a changed list configures the build again
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  endif()
  # A CMake list splits at every semicolon and none inside square brackets:
  # the text's own stand in for themselves as control characters until
  # each field is stored.
  string(ASCII 1 semicolon)
  string(ASCII 2 open_bracket)
  string(ASCII 3 close_bracket)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(columns "")
  set(names "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(REPLACE "|" ";" fields "${line}")
    if(NOT columns)
      foreach(column IN LISTS fields)
        string(STRIP "${column}" column)
        list(APPEND columns ${column})
      endforeach()
      continue()
    endif()
    list(LENGTH columns column_count)
    list(LENGTH fields field_count)
    if(NOT field_count EQUAL column_count)
      message(FATAL_ERROR "${manifest}:${number}: ${field_count} fields where the header names ${column_count}")
    endif()
    foreach(column field IN ZIP_LISTS columns fields)
      string(STRIP "${field}" field)
      string(REPLACE "${semicolon}" ";" field "${field}")
      string(REPLACE "${open_bracket}" "[" field "${field}")
      string(REPLACE "${close_bracket}" "]" field "${field}")
      set(row_${column} "${field}")
    endforeach()
    if(row_name IN_LIST names)
      message(FATAL_ERROR "${manifest}:${number}: ${row_name} is listed twice")
    endif()
    list(APPEND names ${row_name})
    foreach(column IN LISTS columns)
      set(RASTERCLASS_PROGRAM_${row_name}_${column} "${row_${column}}" PARENT_SCOPE)
    endforeach()
  endforeach()
  set(RASTERCLASS_PROGRAMS ${names} PARENT_SCOPE)
endfunction()

# `value` as a C++ string literal in `out`.
function(rasterclass_cxx_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The list for the C++ tests and benchmarks: the interface library
# rcprogramlist, whose header program_list.h (from program_list.h.in) holds
# every program as an rc::Program (tools/check/manifest.h), the paths made
# absolute. Call after rasterclass_read_programs.
function(rasterclass_program_list_library)
  set(entries "")
  foreach(name IN LISTS RASTERCLASS_PROGRAMS)
    rasterclass_cxx_string(name_literal "${name}")
    rasterclass_cxx_string(demo_literal "${PROJECT_SOURCE_DIR}/${RASTERCLASS_PROGRAM_${name}_demo}")
    rasterclass_cxx_string(cases_literal "${PROJECT_SOURCE_DIR}/${RASTERCLASS_PROGRAM_${name}_cases}")
    separate_arguments(args UNIX_COMMAND "${RASTERCLASS_PROGRAM_${name}_args}")
    set(arg_literals "")
    foreach(arg IN LISTS args)
      rasterclass_cxx_string(arg_literal "${PROJECT_SOURCE_DIR}/${arg}")
      list(APPEND arg_literals "${arg_literal}")
    endforeach()
    list(JOIN arg_literals ", " arg_literals)
    string(APPEND entries "      {${name_literal}, ${demo_literal}, {${arg_literals}}, ${cases_literal}},\n")
  endforeach()
  set(RASTERCLASS_LISTED_PROGRAMS "${entries}")
  set(folder ${CMAKE_BINARY_DIR}/generated)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program_list.h.in ${folder}/program_list.h @ONLY)
  add_library(rcprogramlist INTERFACE)
  target_include_directories(rcprogramlist INTERFACE ${folder})
  target_link_libraries(rcprogramlist INTERFACE rctable)
endfunction()
