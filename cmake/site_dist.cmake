# The site as an archive for a static web host (./lab web dist): writes
# DIST/rasterclass-site-VERSION.tar.gz, the only archive there, a folder of
# that name holding the built site as site/ holds it (the page, its
# modules and scripts, the favicon), gallery/ (each program's GIF of
# docs/gallery and a page that shows them, written from programs.txt,
# each linking to its run) and a README on serving it.
#   cmake -DSITE=DIR -DGALLERY=DIR -DMANIFEST=programs.txt -DREADME=TEMPLATE -DVERSION=V -DDIST=DIR
#         -P cmake/site_dist.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/programs.cmake)
rasterclass_read_programs(${MANIFEST})

set(name rasterclass-site-${VERSION})
set(staging ${DIST}/staging)
set(folder ${staging}/${name})
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${folder}/gallery)
file(COPY ${SITE}/ DESTINATION ${folder})
configure_file(${README} ${folder}/README @ONLY)

# `text` as HTML: its marks escaped, backquoted text as code.
function(rasterclass_html out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(figures "")
foreach(program IN LISTS RASTERCLASS_PROGRAMS)
  file(COPY ${GALLERY}/${program}.gif DESTINATION ${folder}/gallery)
  rasterclass_html(about "${RASTERCLASS_PROGRAM_${program}_about}")
  string(APPEND figures
"  <figure>
    <a href=\"../index.html?program=${program}\"><img src=\"${program}.gif\" alt=\"${program}'s demo\"></a>
    <figcaption><a href=\"../index.html?program=${program}\"><code>${program}</code></a>: ${about}</figcaption>
  </figure>
")
endforeach()
file(WRITE ${folder}/gallery/index.html
"<!doctype html>
<html lang=\"en\">
<head>
  <meta charset=\"utf-8\">
  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
  <title>rasterclass: the gallery</title>
  <link rel=\"icon\" href=\"../favicon.svg\" type=\"image/svg+xml\">
  <style>
    body { font-family: sans-serif; max-width: 60rem; margin: auto; padding: 1rem; }
    figure { margin: 0 0 2rem; }
    img { image-rendering: pixelated; max-width: 100%; }
  </style>
</head>
<body>
  <h1>rasterclass: the gallery</h1>
  <p>Each program's demo, recorded as it plays; a picture or a name runs the program on <a href=\"../index.html\">the page</a>.</p>
${figures}</body>
</html>
")

execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${DIST}/${name}.tar.gz ${name}
                WORKING_DIRECTORY ${staging} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write ${DIST}/${name}.tar.gz")
endif()
file(REMOVE_RECURSE ${staging})
