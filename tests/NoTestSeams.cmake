# SPDX-License-Identifier: GPL-3.0-or-later
# The programs users run carry none of the file layer's test seams (engine/fs/TestSeams.h): neither their
# symbols nor their names appear anywhere in the files, while a test program, checked the same way,
# shows them (so the check itself can fail).
#   cmake -DPROGRAMS=a,b -DCONTROL=test-program -P NoTestSeams.cmake
set(seam_pattern "testseams|WriteTap|FaultsOf|FaultScope|failWriteAfter|failReadAfter|FailWritesAfter")

function(seam_hits file out)
    file(STRINGS "${file}" hits REGEX "${seam_pattern}")
    set(${out} "${hits}" PARENT_SCOPE)
endfunction()

seam_hits("${CONTROL}" control_hits)
if(NOT control_hits)
    message(FATAL_ERROR "the check finds no seam in ${CONTROL}, which has them: the check cannot fail")
endif()
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
    if(NOT EXISTS "${program}")
        message(FATAL_ERROR "${program} was not built")
    endif()
    seam_hits("${program}" hits)
    if(hits)
        message(FATAL_ERROR "${program} carries test seams: ${hits}")
    endif()
    message(STATUS "${program}: no test seam")
endforeach()
