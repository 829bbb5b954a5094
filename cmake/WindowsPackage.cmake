# SPDX-License-Identifier: GPL-3.0-or-later
# kelvane-cli.exe for Windows users: a version resource and an application manifest (long paths,
# UTF-8 code page) compiled in by windres, and `make windows-package`'s installer
# (package/kelvane-cli-VERSION-setup.exe), made by Debian's makensis from the program stripped.
enable_language(RC)
set(KELVANE_WINDOWS_SOURCE ${PROJECT_SOURCE_DIR}/data/windows)
set(KELVANE_WINDOWS_VERSION "${PROJECT_VERSION}.0")
string(REPLACE "." "," KELVANE_WINDOWS_VERSION_COMMAS "${KELVANE_WINDOWS_VERSION}")
set(KELVANE_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/windows/kelvane-cli.manifest)
configure_file(${KELVANE_WINDOWS_SOURCE}/kelvane-cli.manifest.in ${KELVANE_WINDOWS_MANIFEST} @ONLY)
configure_file(${KELVANE_WINDOWS_SOURCE}/kelvane-cli.rc.in ${CMAKE_BINARY_DIR}/windows/kelvane-cli.rc @ONLY)
target_sources(kelvane-cli PRIVATE ${CMAKE_BINARY_DIR}/windows/kelvane-cli.rc)
set_property(SOURCE ${CMAKE_BINARY_DIR}/windows/kelvane-cli.rc APPEND PROPERTY OBJECT_DEPENDS ${KELVANE_WINDOWS_MANIFEST})

set(KELVANE_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/package)
set(KELVANE_WINDOWS_INSTALLER ${KELVANE_WINDOWS_PACKAGE}/kelvane-cli-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${KELVANE_WINDOWS_INSTALLER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVANE_WINDOWS_PACKAGE}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${KELVANE_WINDOWS_PACKAGE}/kelvane-cli.exe $<TARGET_FILE:kelvane-cli>
    COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DEXE=${KELVANE_WINDOWS_PACKAGE}/kelvane-cli.exe
        -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DREADME=${PROJECT_SOURCE_DIR}/README.md
        -DOUTFILE=${KELVANE_WINDOWS_INSTALLER} ${KELVANE_WINDOWS_SOURCE}/kelvane-cli.nsi
    DEPENDS kelvane-cli ${KELVANE_WINDOWS_SOURCE}/kelvane-cli.nsi ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
    VERBATIM)
add_custom_target(windows_package DEPENDS ${KELVANE_WINDOWS_INSTALLER})
