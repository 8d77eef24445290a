#!/usr/bin/env bash
# Builds the package and checks what it installs and what it depends on.
#   check_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
deb="$("$src/scripts/package" "$build" | tail -n 1)"
[ -f "$deb" ] || { echo "no package built"; exit 1; }
contents="$(dpkg-deb --contents "$deb")"
status=0
expect() {
  if ! grep -Eq "$1" <<<"$contents"; then
    echo "missing from the package: $1"
    status=1
  fi
}
expect ' \./usr/lib/halvo-network/halvo_network$'
expect ' \./usr/lib/halvo-network/libnodecore\.so$'
expect ' \./usr/lib/halvo-network/start_main_run\.sh$'
expect ' \./usr/lib/halvo-network/assets/configs/config\.toml$'
expect ' \./usr/lib/halvo-network/assets/i18n/en_US\.json$'
expect ' \./usr/lib/halvo-network/assets/i18n/zh_CN\.json$'
expect ' \./usr/lib/halvo-network/assets/fonts/MiSansLatin-Regular\.otf$'
expect ' \./usr/bin/halvo_network -> \.\./lib/halvo-network/halvo_network$'
expect ' \./usr/share/applications/halvo-network\.desktop$'
expect ' \./usr/share/icons/hicolor/scalable/apps/halvo-network\.svg$'
expect ' \./usr/lib/systemd/user/halvo-network\.service$'

# The unit starts the headless node from the command on the PATH.
unit="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/user/halvo-network.service)"
grep -qx 'ExecStart=/usr/bin/halvo_network --headless' <<<"$unit" || { echo "unit: wrong ExecStart"; status=1; }
grep -qx 'Restart=on-failure' <<<"$unit" || { echo "unit: no Restart=on-failure"; status=1; }
entry="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/halvo-network.desktop)"
grep -qx 'Exec=halvo_network' <<<"$entry" || { echo "desktop entry: wrong Exec"; status=1; }
grep -qx 'Icon=halvo-network' <<<"$entry" || { echo "desktop entry: wrong Icon"; status=1; }

# Debian 12 package names: the Qt libraries found by dpkg-shlibdeps, the modules loaded at run time.
depends="$(dpkg-deb --field "$deb" Depends)"
for package in libqt6widgets6 libqt6quick6 libqt6sql6-sqlite qml6-module-qtquick-controls libcurl4 libsodium23 libqcoro6core0; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || { echo "not a dependency: $package"; status=1; }
done
# The program loads the engine from its own folder: the installed program looks there.
readelf -d "$build/bin/halvo_network" | grep -q 'R.*PATH.*\$ORIGIN' || { echo "the program has no \$ORIGIN run path"; status=1; }
[ $status -eq 0 ] && echo "package ok: $deb"
exit $status
