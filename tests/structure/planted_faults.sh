#!/usr/bin/env bash
# Plants one fault at a time into a copy of app/src and expects the layer check to refuse it,
# naming the file that holds it.
set -euo pipefail
check="$1"
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

plant() { # name, file (relative to app/src, made when missing), line to add
  rm -rf "$work/src"
  cp -R "$src" "$work/src"
  mkdir -p "$(dirname "$work/src/$2")"
  printf '%s\n' "$3" >> "$work/src/$2"
  if "$check" "$work/src" > "$work/out" 2>&1; then
    echo "FAIL: $1 was not refused"
    exit 1
  fi
  grep -q "$2" "$work/out" || { echo "FAIL: $1 refused without naming $2"; cat "$work/out"; exit 1; }
  echo "ok: $1 refused"
}

# Includes.
plant "an upward include" store/BoxStore.cpp '#include "bridge/DaemonBridge.h"'
plant "the kit reaching for services" kit/DialogHost.cpp '#include "services/GlobalService.h"'
plant "a header without its area" logs/LogEntry.cpp '#include "DaemonBridge.h"'
plant "a page including the shell" pages/home/StateNodeStatusCard.cpp '#include "shell/IndexPageState.h"'
plant "an include from another page" pages/other/Other.cpp '#include "pages/home/HomePictures.h"'

# QML imports.
plant "an upward QML import" pages/home/PageInfo.qml 'import Halvo.Shell'
plant "the kit importing the services' module" kit/CloseIcon.qml 'import Halvo.Services'
plant "the shell importing the program's module" shell/RailItem.qml '    import Halvo.App 1.0'
plant "a page importing another page's module" pages/setting/SettingAbout.qml 'import Halvo.Home'
plant "an import of a module no area declares" pages/logs/PageLogs.qml 'import Halvo.Nowhere'

"$check" "$src" > /dev/null
echo "ok: the tree itself passes"

# The engine-reply check beside it refuses a reply parsed outside the bridge, a listed parser of
# other JSON that reaches for the bridge's replies, and a request sent past the bridge.
check="$(dirname "$check")/check-engine-replies"
plant "an engine reply parsed in a page" pages/home/locators/LatencyDataProvider.cpp \
  'static const QJsonObject planted = QJsonDocument::fromJson(QByteArray("{}")).object();'
plant "a listed parser including the bridge" services/LangTranslations.cpp '#include "bridge/DaemonBridge.h"'
plant "a request past the bridge" services/NodePress.cpp \
  'static auto planted = NativeL2::instance().jsonCall(QString());'
"$check" "$src" > /dev/null
echo "ok: the tree itself passes the engine-reply check"
