#!/usr/bin/env bash
# Plants one fault at a time into a copy of app/src and expects the layer check to refuse it.
set -euo pipefail
check="$1"
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

plant() { # name, file (relative to app/src), line to add
  rm -rf "$work/src"
  cp -R "$src" "$work/src"
  printf '%s\n' "$3" >> "$work/src/$2"
  if "$check" "$work/src" > "$work/out" 2>&1; then
    echo "FAIL: $1 was not refused"
    exit 1
  fi
  grep -q "$2" "$work/out" || { echo "FAIL: $1 refused without naming $2"; cat "$work/out"; exit 1; }
  echo "ok: $1 refused"
}

plant "an upward include" store/BoxStore.cpp '#include "bridge/DaemonBridge.h"'
plant "the kit reaching for services" kit/DialogHost.cpp '#include "services/GlobalService.h"'
plant "a header without its area" logs/LogEntry.cpp '#include "DaemonBridge.h"'
# A second page next to home, including home's state.
rm -rf "$work/src"
cp -R "$src" "$work/src"
mkdir -p "$work/src/pages/other"
printf '#include "pages/home/IndexPageState.h"\n' > "$work/src/pages/other/Other.cpp"
if "$check" "$work/src" > "$work/out" 2>&1; then
  echo "FAIL: an include from another page was not refused"
  exit 1
fi
echo "ok: an include from another page refused"
"$check" "$src" > /dev/null
echo "ok: the tree itself passes"

# The engine-reply check beside it refuses a reply parsed outside the bridge, a listed parser of
# other JSON that reaches for the bridge's replies, and a request sent past the bridge.
check="$(dirname "$check")/check-engine-replies"
plant "an engine reply parsed in a page" pages/home/locators/LatencyDataProvider.cpp \
  'static const QJsonObject planted = QJsonDocument::fromJson(QByteArray("{}")).object();'
plant "a listed parser including the bridge" services/LangTranslations.cpp '#include "bridge/DaemonBridge.h"'
plant "a request past the bridge" services/NodeAction.cpp \
  'static auto planted = NativeL2::instance().jsonCall(QString());'
"$check" "$src" > /dev/null
echo "ok: the tree itself passes the engine-reply check"
