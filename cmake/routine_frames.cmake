# The programs' own routines on the shadow stack (platform/routine_stack.h):
# every C++ file of a program's own targets is compiled through
# tools/routine_frames.py, which gives the compiler a copy of it with the
# routines' frames and the lines of their calls, every line where it was.
# The platform's targets, the embedded texts and the check kit's plain
# twins (which take the students' files) compile as they are.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(rasterclass_routine_frames_tool ${PROJECT_SOURCE_DIR}/tools/routine_frames.py)

# Compiles the program's own targets that `target` is or links through the
# tool, each knowing the routines of the files it can call: its own and
# those of the targets it links.
function(rasterclass_routine_frames target)
  rasterclass_own_targets(${target} targets)
  foreach(current IN LISTS targets)
    get_target_property(launcher ${current} CXX_COMPILER_LAUNCHER)
    if(launcher)
      continue()
    endif()
    get_target_property(folder ${current} SOURCE_DIR)
    set(callable "")
    rasterclass_linked_sources(${current} callable)
    list(FILTER callable INCLUDE REGEX "\\.cpp$")
    list(TRANSFORM callable PREPEND "${PROJECT_SOURCE_DIR}/")
    set_property(TARGET ${current} PROPERTY CXX_COMPILER_LAUNCHER
                 ${Python3_EXECUTABLE} ${rasterclass_routine_frames_tool} --root ${PROJECT_SOURCE_DIR}
                 --routines-from ${callable} --)
    # a relative source would be taken from the folder calling this, not
    # the target's, and the objects would not be made again when the tool changes
    get_target_property(sources ${current} SOURCES)
    set(absolute "")
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" OUTPUT_VARIABLE source)
        list(APPEND absolute "${source}")
      endif()
    endforeach()
    if(absolute)
      set_source_files_properties(${absolute} TARGET_DIRECTORY ${current} PROPERTIES
                                  OBJECT_DEPENDS ${rasterclass_routine_frames_tool})
    endif()
  endforeach()
endfunction()
