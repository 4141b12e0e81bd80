#!/usr/bin/env bash
# The include check on small trees: each case is one file (a source, or a CMake
# list with its links) and whether the check must reject it. Every tree also holds a clean file, so a pass is not an empty one.
#   include_check_test.sh CHECK_SCRIPT
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  "reject|document/reader.cpp|#include <QFile>"
  "reject|tests/view/paint_test.cpp|#include <QtTest/QTest>"
  "reject|view/draw.h|#  include <qglobal.h>"
  "reject|view/paint.cpp|#include \"app/view_state.h\""
  "reject|settings/options.cpp|#include \"document/file_buffer.h\""
  "reject|platform/threads.cpp|#include \"settings/options.h\""
  "reject|platform/window.h|#include \"platform/qt/window_record.h\""
  "reject|document/reader.cpp|#include \"view/paint_text.h\""
  "reject|document/search.cpp|#include \"dialogs/find_dialog.h\""
  "reject|view/paint.cpp|#include \"print/print_job.h\""
  "reject|print/print_job.cpp|#include \"logo/logo_window.h\""
  "reject|logo/logo_window.cpp|#include \"print/print_job.h\""
  "reject|dialogs/find_dialog.cpp|#include \"app/shell.h\""
  "reject|resources/strings.cpp|#include \"settings/options.h\""
  "reject|platform/files.h|#include \"platform/posix/files_internal.h\""
  "reject|platform/posix/files.cpp|#include \"platform/qt/window_record.h\""
  "reject|platform/qt/window.cpp|#include \"platform/posix/files_internal.h\""
  "reject|document/CMakeLists.txt|scanlet_library(document document dialogs settings platform)"
  "reject|view/CMakeLists.txt|target_link_libraries(view PUBLIC document print)"
  "reject|settings/CMakeLists.txt|scanlet_library(settings settings view platform)"
  "accept|platform/qt/window.cpp|#include <QWidget>"
  "accept|platform/qt/window.cpp|#include \"platform/qt/window_record.h\""
  "accept|view/paint.cpp|#include \"document/file_buffer.h\""
  "accept|app/shell.cpp|#include \"view/fonts.h\""
  "accept|dialogs/find_dialog.cpp|#include \"print/print_job.h\""
  "accept|print/print_job.cpp|#include \"view/selection_state.h\""
  "accept|logo/logo_window.cpp|#include \"document/file_buffer.h\""
  "accept|settings/message_box.cpp|#include \"resources/ids.h\""
  "accept|platform/posix/files.cpp|#include \"platform/files.h\""
  "accept|platform/qt/floor/bare.cpp|#include \"platform/qt/window_record.h\""
  "accept|app/CMakeLists.txt|target_link_libraries(app PUBLIC dialogs print logo view platform)"
  "accept|print/CMakeLists.txt|scanlet_library(print print view document settings platform)"
  "accept|tests/CMakeLists.txt|target_link_libraries(test_document PRIVATE app dialogs)"
  "accept|document/reader.cpp|#include <queue>"
  "accept|build-tsan/moc/x.cpp|#include <QObject>"
)

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r want file line <<< "$c"
  rm -rf "$work/tree"; mkdir -p "$work/tree/document" "$work/tree/$(dirname "$file")"
  printf '#include "settings/options.h"\n' > "$work/tree/document/clean.cpp"
  printf '%s\n' "$line" > "$work/tree/$file"
  "$check" "$work/tree" > "$work/out" 2>&1
  rc=$?
  if { [ "$want" = reject ] && [ $rc -eq 0 ]; } || { [ "$want" = accept ] && [ $rc -ne 0 ]; }; then
    echo "FAIL: expected $want of $file: $line"; cat "$work/out"; failed=1
  fi
done
exit $failed
