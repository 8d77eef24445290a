# The Debian package (scripts/package runs `cpack -G DEB` in the build folder). The client, the
# engine, the restart script and the assets (fonts among them) live together in
# /usr/lib/halvo-network, because the client reads its assets and loads the engine from its own
# folder; /usr/bin/halvo_network points there. The menu entry, the icon in the hicolor theme and
# the systemd user unit of the headless node go where the desktop and systemd look.
include(GNUInstallDirs)
set(HALVO_PKG_DIR lib/halvo-network)

install(TARGETS halvo_network RUNTIME DESTINATION ${HALVO_PKG_DIR})
install(TARGETS nodecore LIBRARY DESTINATION ${HALVO_PKG_DIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/app/scripts/start_main_run.sh DESTINATION ${HALVO_PKG_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/assets DESTINATION ${HALVO_PKG_DIR})

# The command on the PATH, a relative link to the program in its folder.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
file(CREATE_LINK ../lib/halvo-network/halvo_network ${CMAKE_BINARY_DIR}/package/halvo_network SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/package/halvo_network DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/halvo-network.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/app/assets/images/app_icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME halvo-network.svg)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/halvo-network.service DESTINATION lib/systemd/user)

set(CPACK_PACKAGE_NAME halvo-network)
set(CPACK_PACKAGE_VENDOR "Halvo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client of a Halvo Network edge node")
set(CPACK_PACKAGE_DESCRIPTION "Runs an edge node of the Halvo Network from a tray icon and a window,\nor headless as a systemd user service, and shows its status and rewards.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# The program and the engine are built with debug information; the package ships them stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Halvo developers <dev@halvo.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The shared libraries the program and the engine link come from dpkg-shlibdeps; the QML modules
# and the SQLite driver are loaded at run time, so they are named here (Debian 12 packages).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6svg6, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-shapes, qml6-module-qtquick-dialogs, qml6-module-qtqml-workerscript, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qt-labs-platform, qml6-module-qt5compat-graphicaleffects, libqt6dbus6, libcurl4, libsodium23")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
