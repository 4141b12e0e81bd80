#!/usr/bin/env bash
# Fails when an include or a library link points the wrong way: Qt outside
# platform/qt/, or a folder reaching above itself in the order below (a public
# platform header reaching into a backend among them). The build runs it on every build:
#   scripts/check_includes.sh [SOURCE_DIR]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# The folders from the top down, each with those below it that it may use (besides
# itself and the standard library). print and logo stand beside each other, and
# so do the two halves of the layer, which see only its public headers.
rules=(
  "app:dialogs print logo view document settings resources platform"
  "dialogs:print logo view document settings resources platform"
  "print:view document settings resources platform"
  "logo:view document settings resources platform"
  "view:document settings resources platform"
  "document:settings resources platform"
  "settings:resources platform"
  "resources:platform"
  "platform:"
  "platform/posix:platform"
  "platform/qt:platform"
)

allowed() {  # allowed FOLDER TARGET_FOLDER
  local rule
  for rule in "${rules[@]}"; do
    if [ "${rule%%:*}" = "$1" ]; then
      [[ " $1 ${rule#*:} " == *" $2 "* ]]
      return
    fi
  done
  return 0  # folders outside the order (tests, bench) may use any
}

# The folder of the order that a path lies in, into $folder: its own directory,
# except that what lies below platform/qt/ belongs to it.
folder_of() {
  folder=${1%/*}
  [ "$folder" = "$1" ] && folder=.
  case $folder in platform/qt/*) folder=platform/qt ;; esac
}

sources=$(find . \( -path './build*' -o -path './.git' \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's#^\./##' | sort)
status=0

qt=$(echo "$sources" | grep -v '^platform/qt/' | xargs -r grep -nE \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]|Qt[A-Za-z]*/|q[a-z0-9_]+\.h)')
if [ -n "$qt" ]; then
  echo "Qt header included outside platform/qt/:"; echo "$qt"; status=1
fi

# file:line:target for every include of a project header.
includes=$(echo "$sources" | xargs -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' |
  sed -E 's/^([^:]+:[0-9]+):.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2/')
while IFS= read -r hit; do
  [ -z "$hit" ] && continue
  file=${hit%%:*}
  target=${hit##*:}
  folder_of "$file"; from=$folder
  folder_of "$target"; to=$folder
  if ! allowed "$from" "$to"; then
    echo "$from/ may not include $target: $hit"; status=1
  fi
done <<< "$includes"

# The libraries link in the same order: a folder's library links none above it.
# scanlet_library(NAME FOLDER LIBS...) and target_link_libraries(NAME [scope] LIBS...)
# of the folders' own CMake files; a library is named for its folder.
libraries=" $(printf '%s ' "${rules[@]%%:*}") "
links=$(find . \( -path './build*' -o -path './.git' \) -prune -o -name CMakeLists.txt -type f \
  -print | sed 's#^\./##' | sort | while IFS= read -r list; do
  tr '\n' ' ' < "$list" | grep -oE '(scanlet_library|target_link_libraries)\([^)]*\)' |
    sed -E "s#^([a-z_]+)\\(#$list \\1 #; s#\\)\$##"
done)
while read -r list command name rest; do
  [ -z "$list" ] && continue
  [[ $libraries == *" $name "* ]] || continue
  [ "$command" = scanlet_library ] && rest=${rest#* }
  for library in $rest; do
    case $library in PUBLIC | PRIVATE | INTERFACE) continue ;; esac
    [[ $libraries == *" $library "* ]] || continue
    [ "$library" = "$name" ] && continue
    if ! allowed "$name" "$library"; then
      echo "$list: library $name may not link $library"; status=1
    fi
  done
done <<< "$links"

exit $status
