#!/usr/bin/env bash
# Holds the platform to its layers (platform/layers.txt): reads the
# #include lines of every .h and .cpp file under the platform folder and
# reports each include of a file of a higher layer, each file that no
# layer holds, each module that the layers name and no file is, and each
# circle of modules that include each other. Exits 1 when it reports
# anything. Usage: check_layers.sh [PLATFORM_FOLDER] (by default the
# platform/ beside this tools/ folder).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
platform=${1:-$here/../platform}
cd "$platform"
mapfile -t files < <(find . \( -name '*.h' -o -name '*.cpp' \) -type f | sed 's|^\./||' | LC_ALL=C sort)

awk '
# Everything is kept in the order it was read (the files come sorted), so
# that the reports come in the same order from run to run.
BEGIN {
  # the files after the layers
  for (i = 2; i < ARGC; i++) {
    is_file[ARGV[i]] = 1
    module = module_of(ARGV[i])
    if (!(module in modules)) module_list[++module_count] = module
    modules[module] = 1
  }
}

# The module of a file: its path without the extension.
function module_of(path) {
  sub(/\.(h|cpp)$/, "", path)
  return path
}

# The layer that holds a module: its own line, else the deepest folder
# named that holds it; -1 for none.
function layer_of(module,    folder, cut) {
  if (module in named_layer) return named_layer[module]
  folder = module
  while ((cut = match(folder, /\/[^\/]*$/)) > 0) {
    folder = substr(folder, 1, cut - 1)
    if ((folder "/") in named_layer) return named_layer[folder "/"]
  }
  return -1
}

# A module as a report names it: its path, and the number and name of its layer.
function describe(module) { return module " (layer " layer[module] ", " layer_name[layer[module]] ")" }

# Walks the includes from `module` depth first; an include of a module
# still on the walk closes a circle, reported from that module round.
function walk(module,    i, next_module, text, j) {
  state[module] = "on the walk"
  path[++depth] = module
  for (i = 1; i <= out_count[module]; i++) {
    next_module = out[module, i]
    if (state[next_module] == "on the walk") {
      for (j = depth; path[j] != next_module; j--) {}
      text = path[j]
      for (j++; j <= depth; j++) text = text " -> " path[j]
      print "a circle of includes: " text " -> " next_module
      problems++
    } else if (state[next_module] == "") {
      walk(next_module)
    }
  }
  depth--
  state[module] = "done"
}

FILENAME == "layers.txt" {
  if ($0 ~ /^[ \t]*(#|$)/) next
  colon = index($0, ":")
  name = substr($0, 1, colon - 1)
  number = name + 0
  sub(/^[ \t]*[0-9]+[ \t]+/, "", name)
  layer_name[number] = name
  count = split(substr($0, colon + 1), names, " ")
  for (i = 1; i <= count; i++) {
    named_layer[names[i]] = number
    name_list[++name_count] = names[i]
  }
  next
}

/^[ \t]*#[ \t]*include[ \t]*"/ {
  target = $0
  sub(/^[^"]*"/, "", target)
  sub(/".*$/, "", target)
  # only the platform\047s own files: the others have no layer here
  module = module_of(FILENAME)
  if (!(target in is_file) || module_of(target) == module) next
  included = module_of(target)
  if (!((module, included) in edge)) {
    edge[module, included] = 1
    out[module, ++out_count[module]] = included
    first_line[module, included] = FILENAME ": #include \"" target "\""
  }
}

END {
  for (m = 1; m <= module_count; m++) {
    module = module_list[m]
    layer[module] = layer_of(module)
    if (layer[module] < 0) {
      print module ": no layer holds it (platform/layers.txt)"
      problems++
    }
    seen_name[module] = 1
    for (folder = module; (cut = match(folder, /\/[^\/]*$/)) > 0;) {
      folder = substr(folder, 1, cut - 1)
      seen_name[folder "/"] = 1
    }
  }
  for (n = 1; n <= name_count; n++) {
    if (!(name_list[n] in seen_name)) {
      print "platform/layers.txt names " name_list[n] ", and no file is that module"
      problems++
    }
  }
  for (m = 1; m <= module_count; m++) {
    module = module_list[m]
    for (i = 1; i <= out_count[module]; i++) {
      included = out[module, i]
      if (layer[module] >= 0 && layer[included] > layer[module]) {
        print first_line[module, included] ": " describe(module) " includes " describe(included) ", a higher layer"
        problems++
      }
    }
  }
  for (m = 1; m <= module_count; m++) if (state[module_list[m]] == "") walk(module_list[m])
  if (problems) exit 1
  print "the platform\047s " module_count " modules keep to their layers"
}
' layers.txt "${files[@]}"
