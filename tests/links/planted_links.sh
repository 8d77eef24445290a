#!/usr/bin/env bash
# Plants one fault at a time into a copy of app/src and expects the link check to refuse it,
# naming the area's CMakeLists.txt.
set -euo pipefail
check="$1"
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_refused() { # name, text the finding must hold
  if "$check" "$work/src" > "$work/out" 2>&1; then
    echo "FAIL: $1 was not refused"
    exit 1
  fi
  grep -qF "$2" "$work/out" || { echo "FAIL: $1 refused without \"$2\""; cat "$work/out"; exit 1; }
  echo "ok: $1 refused"
}
fresh() {
  rm -rf "$work/src"
  cp -R "$src" "$work/src"
}

fresh
printf '#include <QSqlDatabase>\n' >> "$work/src/store/BoxStore.h"
expect_refused "a header naming a private library" "store/CMakeLists.txt: store/BoxStore.h includes Qt6::Sql"
fresh
printf '#include <QSqlQuery>\n' >> "$work/src/ffi/NativeL2.cpp"
expect_refused "a library the area does not link" "ffi/CMakeLists.txt: ffi/NativeL2.cpp includes Qt6::Sql"
fresh
sed -i 's/PUBLIC_LINKS halvo_core halvo_bridge /PUBLIC_LINKS halvo_core /' "$work/src/services/CMakeLists.txt"
expect_refused "an area its headers include, not linked" "includes halvo_bridge, which is not among its PUBLIC_LINKS"
fresh
sed -i 's/^  PRIVATE_LINKS Qt6::Concurrent Qt6::Sql)/  PUBLIC_LINKS Qt6::Sql\n  PRIVATE_LINKS Qt6::Concurrent)/' "$work/src/store/CMakeLists.txt"
expect_refused "a public link only .cpp files use" "store/CMakeLists.txt: Qt6::Sql is used only by .cpp files"
fresh
sed -i 's/^  PRIVATE_LINKS Qt6::Concurrent nlohmann_json::nlohmann_json)/  PRIVATE_LINKS halvo_store Qt6::Concurrent nlohmann_json::nlohmann_json)/' "$work/src/logs/CMakeLists.txt"
expect_refused "a link nothing uses" "logs/CMakeLists.txt: nothing includes halvo_store"
"$check" "$src" > /dev/null
echo "ok: the tree itself passes"
