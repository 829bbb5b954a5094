# SPDX-License-Identifier: GPL-3.0-or-later
# The distribution's hardening for every program and library of the build: what `dpkg-buildflags`
# gives a package with every hardening feature on (fortified functions, the strong stack protector,
# format checks, RELRO with immediate binding, PIE), plus the stack-clash and control-flow
# protection that newer dpkg versions add themselves. Without dpkg-buildflags the same flags are
# used where the compiler takes them. The build type keeps deciding optimisation and debug
# information, so dpkg's -g and -O2 are left out.
#
# Off for the sanitizer and fuzzing builds (their instrumentation does the checking) and for the
# cross build for Windows (mingw's stack protector and fortified functions need a library of
# their own).
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(kelvane_hardening_default ON)
if(KELVANE_SANITIZE OR KELVANE_FUZZ OR WIN32 OR MSVC)
    set(kelvane_hardening_default OFF)
endif()
option(KELVANE_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ${kelvane_hardening_default})
add_feature_info(Hardening KELVANE_HARDENING "fortified functions, stack protector, RELRO and BIND_NOW, PIE")
if(NOT KELVANE_HARDENING)
    return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported()

set(KELVANE_HARDENING_COMPILE)
set(KELVANE_HARDENING_LINK)
find_program(KELVANE_DPKG_BUILDFLAGS dpkg-buildflags)
if(KELVANE_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run from the source folder, so that dpkg's -ffile-prefix-map names it and the programs
        # carry no path of this machine.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${KELVANE_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
        if(kind STREQUAL "LDFLAGS")
            list(APPEND KELVANE_HARDENING_LINK ${flags})
        else()
            list(APPEND KELVANE_HARDENING_COMPILE ${flags})
        endif()
    endforeach()
else()
    list(APPEND KELVANE_HARDENING_COMPILE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
        -Werror=format-security)
    list(APPEND KELVANE_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
endif()
foreach(flag -fstack-clash-protection -fcf-protection)
    if(NOT flag IN_LIST KELVANE_HARDENING_COMPILE)
        string(MAKE_C_IDENTIFIER "KELVANE_HAS${flag}" supported)
        check_cxx_compiler_flag(${flag} ${supported})
        if(${supported})
            list(APPEND KELVANE_HARDENING_COMPILE ${flag})
        endif()
    endif()
endforeach()

# Fortified functions need optimisation; a debug build would only be warned about it. A debug build
# keeps the source paths whole for the debugger, too.
list(TRANSFORM KELVANE_HARDENING_COMPILE REPLACE "^(-D_FORTIFY_SOURCE=.*|-ffile-prefix-map=.*)$"
    "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${KELVANE_HARDENING_COMPILE})
add_link_options(${KELVANE_HARDENING_LINK})

# The programs as a packager's tools read them (cmake/CheckHardening.sh).
if(BUILD_TESTING)
    set(kelvane_hardened_programs $<TARGET_FILE:kelvane-cli>)
    if(KELVANE_GUI)
        list(APPEND kelvane_hardened_programs $<TARGET_FILE:kelvane>)
    endif()
    add_test(NAME build.hardening COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/CheckHardening.sh ${CMAKE_CXX_COMPILER}
        ${kelvane_hardened_programs})
    set_tests_properties(build.hardening PROPERTIES LABELS core)
endif()
