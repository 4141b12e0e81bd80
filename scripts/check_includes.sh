#!/usr/bin/env bash
# Fails when an include points the wrong way: Qt outside platform/qt/, or a folder
# reaching above itself. The build runs it on every build:
#   scripts/check_includes.sh [SOURCE_DIR]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# Folder, then the folders its includes may name (besides itself and the standard
# library). Subsystem folders may use each other; none may reach into app/.
rules=(
  "platform:platform"
  "settings:platform"
  "resources:platform"
  "document:settings platform resources dialogs view print logo"
  "view:settings platform resources document dialogs print logo"
  "dialogs:settings platform resources document view print logo"
  "print:settings platform resources document view dialogs logo"
  "logo:settings platform resources document view dialogs print"
)

sources=$(find . \( -path './build*' -o -path './.git' \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's#^\./##' | sort)
status=0

qt=$(echo "$sources" | grep -v '^platform/qt/' | xargs -r grep -nE \
  '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]|Qt[A-Za-z]*/|q[a-z0-9_]+\.h)')
if [ -n "$qt" ]; then
  echo "Qt header included outside platform/qt/:"; echo "$qt"; status=1
fi

for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  allowed="$folder ${rule#*:}"
  pattern="^($(echo $allowed | tr ' ' '|'))/"
  files=$(echo "$sources" | grep "^$folder/")
  [ -z "$files" ] && continue
  while IFS= read -r hit; do
    target=$(echo "$hit" | sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/')
    [[ $target == */* ]] || continue
    if ! [[ $target =~ $pattern ]]; then
      echo "$folder/ may not include $target: $hit"; status=1
    fi
  done < <(echo "$files" | xargs -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"')
done
# platform/ (the interface) must not reach into its own backend's private headers
# from a public header either: a header there is what the rest of the program sees.
pub=$(echo "$sources" | grep -E '^platform/[^/]+\.h$' | xargs -r grep -nH '"platform/qt/')
if [ -n "$pub" ]; then
  echo "public platform header includes the Qt backend:"; echo "$pub"; status=1
fi
exit $status
