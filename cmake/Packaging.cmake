# SPDX-License-Identifier: GPL-3.0-or-later
# `make package`: a Debian package of what `make install` installs, built in a tree configured for
# /usr. Its dependencies come from dpkg-shlibdeps. The MIME and desktop databases are brought up to
# date by the dpkg triggers of shared-mime-info and desktop-file-utils, which watch the folders
# the package installs into.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvane developers")
set(CPACK_PACKAGE_CONTACT "The Kelvane developers <developers@kelvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt files with a password")
set(CPACK_PACKAGE_DESCRIPTION "Kelvane encrypts whole files with a password: a file becomes an encrypted
file with .cry added, and the plain file is wiped. Passwords can be kept in a
database under a master password. The window shows a directory tree beside the
plain and the encrypted files; kelvane-cli does the same from scripts. The
ciphers (DES, Triple DES, IDEA) are those of a legacy container format.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open is the desktop's default handler for the help pages; the SVG plug-ins let the window
# take its icon from the icon theme (without them it draws its own).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libqt6svg6")
# `lp` prints, which a file tool needs only when asked to print; python3-nautilus runs the Nautilus
# extension.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, python3-nautilus")
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# Stripping as Debian's dh_strip does: the compilers' version strings in .comment and the .note
# section go as well. Runs after the programs' own install rules, only when stripping (cpack,
# cmake --install --strip).
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(program kelvane kelvane-cli)
        set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
        if(EXISTS \"\${path}\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${path}\"
                RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR \"could not strip \${path}\")
            endif()
        endif()
    endforeach()
endif()
")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

if(BUILD_TESTING AND KELVANE_GUI)
    add_test(NAME build.install_uninstall
        COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/CheckUninstall.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(build.install_uninstall PROPERTIES LABELS install)
endif()
