#!/usr/bin/env bash
# Arrows between the subsystems point down only: each folder may include
# itself and the folders listed for it, nothing above. A few arrows that are
# known and not yet removed are listed by file; a new one fails.
set -euo pipefail
root=${1:?usage: check_includes.sh SOURCE_ROOT}
cd "$root"

declare -A allowed=(
  [platform]="platform"
  [report]="report platform"
  [marks]="marks report platform"
  [browse]="browse marks report platform"
  [search]="search browse marks report platform"
  [export]="export report platform"
  [tools]="tools report"
)

# file:included header, for arrows known and waiting to go.
known=()

# Headers of platform/ that are concrete widgets: the layers above the
# platform use the tree model and the busy window only through the job
# protocol, and name the widget in these files alone.
widgets="platform/CheckTreeView.h platform/ufWaitForm.h"
widget_known=()

failed=0
for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
    target=${header%%/*}
    [ "$target" = "$header" ] && continue # a header beside the file
    ok=0
    for a in ${allowed[$layer]}; do [ "$target" = "$a" ] && ok=1; done
    for k in "${known[@]+"${known[@]}"}"; do [ "$file:$header" = "$k" ] && ok=1; done
    if [ $ok -eq 1 ] && [ "$layer" != platform ] && [[ " $widgets " == *" $header "* ]]; then
      ok=0
      for k in "${widget_known[@]+"${widget_known[@]}"}"; do [ "$file:$header" = "$k" ] && ok=1; done
    fi
    if [ $ok -eq 0 ]; then
      echo "upward or widget include: $file includes $header" >&2
      failed=1
    fi
  done < <(grep -rnoE '#include "[^"]+"' "$layer" --include='*.h' --include='*.cpp' | sed -E 's/^([^:]+):[0-9]+:/\1:/')
done
exit $failed
