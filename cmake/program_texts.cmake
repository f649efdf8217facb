# Each program's own texts, embedded in it for the teaching view
# (platform/program_texts.h): its sources and its gloss table.

# The program's own targets among `target` and the libraries it links,
# directly or through others, in `out`, `target` first. The platform's own
# libraries are not the program's code and are left out, and so is
# everything they link, as are imported targets and those outside the root.
function(rasterclass_own_targets target out)
  set(platform "${PROJECT_SOURCE_DIR}/platform")
  set(own "")
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    get_target_property(folder ${current} SOURCE_DIR)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE inside_root)
    cmake_path(IS_PREFIX platform "${folder}" NORMALIZE in_platform)
    if(imported OR NOT inside_root OR in_platform)
      continue()
    endif()
    list(APPEND own ${current})
    foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${current} ${property})
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endforeach()
  endwhile()
  set(${out} ${own} PARENT_SCOPE)
endfunction()

# The C++ sources of the program's own targets that `target` is or links
# (rasterclass_own_targets), as paths relative to the root, appended to
# the list `out`; each source comes with its header of the same name when
# there is one.
function(rasterclass_linked_sources target out)
  set(files ${${out}})
  rasterclass_own_targets(${target} targets)
  foreach(current IN LISTS targets)
    get_target_property(folder ${current} SOURCE_DIR)
    get_target_property(sources ${current} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(REPLACE_EXTENSION path ".h" OUTPUT_VARIABLE header)
      foreach(file IN ITEMS "${path}" "${header}")
        if(EXISTS "${file}")
          file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${file}")
          list(APPEND files "${relative}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The sources of the program `name` (its folder and target of that name),
# relative to the root, in `out`: PROGRAM/PROGRAM.cpp first, the other C++
# files of the folder, then the shared files of the libraries the program
# links, sorted by path.
function(rasterclass_program_sources name out)
  set(folder "${PROJECT_SOURCE_DIR}/${name}")
  file(GLOB own RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  set(main "${name}/${name}.cpp")
  list(REMOVE_ITEM own "${main}")
  list(SORT own)
  set(shared "")
  rasterclass_linked_sources(${name} shared)
  list(REMOVE_ITEM shared "${main}" ${own})
  list(SORT shared)
  set(${out} "${main}" ${own} ${shared} PARENT_SCOPE)
endfunction()

# Embeds the texts of the program `name` (its folder and target of that
# name) into it: the object library NAME_texts, which the program links,
# defines rc::embedded_texts() from a file that the build writes afresh
# whenever one of the texts changes (cmake/embed_texts.cmake). The sources
# are those of rasterclass_program_sources; the gloss table is
# PROGRAM/gloss.txt, where there is one.
function(rasterclass_program_texts name)
  rasterclass_program_sources(${name} sources)

  # A program that writes no Russian needs no gloss table, and embeds an
  # empty one; a table added later is found at the next build.
  file(GLOB gloss RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${name}/gloss.txt")
  set(inputs ${sources} ${gloss})
  list(TRANSFORM inputs PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE depends)
  # a list in one argument: the commas stand for its semicolons
  string(REPLACE ";" "," source_arg "${sources}")
  set(output "${CMAKE_BINARY_DIR}/generated/texts/${name}_texts.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} "-DROOT=${PROJECT_SOURCE_DIR}" "-DSOURCES=${source_arg}" "-DGLOSS=${gloss}"
            "-DOUTPUT=${output}" -P "${PROJECT_SOURCE_DIR}/cmake/embed_texts.cmake"
    DEPENDS ${depends} "${PROJECT_SOURCE_DIR}/cmake/embed_texts.cmake"
    COMMENT "Embedding the sources and gloss table of ${name}"
    VERBATIM)
  add_library(${name}_texts OBJECT "${output}")
  target_link_libraries(${name}_texts PUBLIC rcplatform)
  target_link_libraries(${name} PRIVATE ${name}_texts)
endfunction()
