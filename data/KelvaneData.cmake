# SPDX-License-Identifier: GPL-3.0-or-later
# What the program needs beside it: the default settings, the help pages, the desktop entry, the MIME
# type of *.cry, the icons, and the file managers' menu entries.
# The build tree gets a share/kelvane of its own, so that build/bin/kelvane finds its defaults and its
# help (../share/kelvane) without being installed.
set(KELVANE_DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
set(KELVANE_BUILD_SHARE ${CMAKE_BINARY_DIR}/share/kelvane)

set(KELVANE_ICON_FILE ${KELVANE_BUILD_SHARE}/application-x-kelvane-crypt.svg)
configure_file(${KELVANE_DATA_SOURCE}/icons/application-x-kelvane-crypt.svg ${KELVANE_ICON_FILE} COPYONLY)
# The window's icon where the installed one would be, when the icon theme has none.
configure_file(${KELVANE_DATA_SOURCE}/icons/kelvane.svg
    ${CMAKE_BINARY_DIR}/share/icons/hicolor/scalable/apps/kelvane.svg COPYONLY)
configure_file("${KELVANE_DATA_SOURCE}/crypt file.ini.in" "${KELVANE_BUILD_SHARE}/crypt file.ini" @ONLY)

# The help pages go to help/ beside the icon that the settings name, where the program looks for them.
set(KELVANE_HELP_FILES
    index.html
    getting-started.html
    encrypting.html
    lists-and-views.html
    passwords.html
    preferences.html
    command-line.html
    protection.html
    style.css)
foreach(page IN LISTS KELVANE_HELP_FILES)
    configure_file(${KELVANE_DATA_SOURCE}/help/${page} ${KELVANE_BUILD_SHARE}/help/${page} COPYONLY)
endforeach()
list(TRANSFORM KELVANE_HELP_FILES PREPEND ${KELVANE_DATA_SOURCE}/help/)
install(FILES ${KELVANE_HELP_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane/help)

# The settings name the installed data folder, which is known only when installing (the prefix may
# come from cmake --install --prefix), so they are written then.
install(CODE "
set(KELVANE_DATA_SOURCE \"${KELVANE_DATA_SOURCE}\")
set(KELVANE_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
set(KELVANE_STAGE \"${CMAKE_CURRENT_BINARY_DIR}/install-stage\")
")
install(SCRIPT ${KELVANE_DATA_SOURCE}/InstallSettings.cmake)
install(FILES ${KELVANE_DATA_SOURCE}/icons/application-x-kelvane-crypt.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane)
install(FILES ${KELVANE_DATA_SOURCE}/org.kelvane.kelvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVANE_DATA_SOURCE}/kelvane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${KELVANE_DATA_SOURCE}/icons/kelvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KELVANE_DATA_SOURCE}/icons/application-x-kelvane-crypt.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
# "Encrypt with Kelvane" and "Decrypt with Kelvane" in the file managers' context menus, each where
# its file manager reads them for every user. Thunar reads its custom actions only from each user's
# own folder: its file is installed for the user to copy from (see the README).
set(KELVANE_MENUS ${KELVANE_DATA_SOURCE}/file-managers)
install(FILES ${KELVANE_MENUS}/kde/kelvane-encrypt.desktop ${KELVANE_MENUS}/kde/kelvane-decrypt.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${KELVANE_MENUS}/nautilus/kelvane.py DESTINATION ${CMAKE_INSTALL_DATADIR}/nautilus-python/extensions)
install(FILES ${KELVANE_MENUS}/nemo/kelvane-encrypt.nemo_action ${KELVANE_MENUS}/nemo/kelvane-decrypt.nemo_action
    DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
install(FILES ${KELVANE_MENUS}/actions/kelvane-encrypt.desktop ${KELVANE_MENUS}/actions/kelvane-decrypt.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/file-manager/actions)
install(FILES ${KELVANE_MENUS}/thunar/uca.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvane/thunar)
install(SCRIPT ${KELVANE_DATA_SOURCE}/UpdateDesktopCaches.cmake)
# The checks of these files are tests/desktop's.
