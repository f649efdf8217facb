# Writes the C++ file that embeds a program's texts, run by the build
# (cmake/program_texts.cmake) as
#   cmake -DROOT=<root> -DSOURCES=<a,b,...> -DGLOSS=<file> -DOUTPUT=<file.cpp> -P embed_texts.cmake
# with the files relative to the root; GLOSS is empty for a program without
# a gloss table, which then embeds an empty one. Every byte is written as
# an escape, so no text needs quoting and the file holds it exactly.

# The text of `file` (relative to ROOT) as C++ string literals, in `out`.
function(rasterclass_cxx_bytes out file)
  file(READ "${ROOT}/${file}" hex HEX)
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  # a literal a line of 32 bytes, joined by the compiler
  string(REGEX REPLACE "(................................................................................................................................)"
         "\\1\"\n    \"" escaped "${escaped}")
  set(${out} "\"${escaped}\"" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" sources "${SOURCES}")
set(text "// Written by cmake/embed_texts.cmake: the texts of a program, embedded in it.\n")
string(APPEND text "#include \"program_texts.h\"\n\nnamespace {\n\n")
set(number 0)
set(entries "")
foreach(source IN LISTS sources)
  rasterclass_cxx_bytes(bytes "${source}")
  string(APPEND text "// ${source}\nconstexpr char kSource${number}[] =\n    ${bytes};\n\n")
  string(APPEND entries "      {\"${source}\", {kSource${number}, sizeof kSource${number} - 1}},\n")
  math(EXPR number "${number} + 1")
endforeach()
if(GLOSS)
  rasterclass_cxx_bytes(bytes "${GLOSS}")
  string(APPEND text "// ${GLOSS}\n")
else()
  set(bytes "\"\"")
  string(APPEND text "// no gloss table\n")
endif()
string(APPEND text "constexpr char kGlosses[] =\n    ${bytes};\n\n}  // namespace\n\n")
string(APPEND text "const rc::EmbeddedTexts& rc::embedded_texts() {\n")
string(APPEND text "  static const EmbeddedTexts texts{\n    {\n${entries}    },\n    {kGlosses, sizeof kGlosses - 1}};\n")
string(APPEND text "  return texts;\n}\n")
file(WRITE "${OUTPUT}" "${text}")
