# Starts a build that counts with VARIANT alone under EMULATOR on the processor CPU, which
# lacks that variant, with the input INPUT (p(5) and p(416), the largest count that fits,
# whose vector code would die of SIGILL there). The program must refuse to start: exit
# status 1, exactly one line on standard error that names the variant, nothing on standard
# output.
#   cmake -DVARIANT=avx2 -DEMULATOR=qemu-x86_64-static -DCPU=qemu64 -DPROGRAM=path
#         -DINPUT=path -P refused_variant.cmake
execute_process(COMMAND ${EMULATOR} -cpu ${CPU} ${PROGRAM}
    INPUT_FILE ${INPUT}
    TIMEOUT 60
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
set(expected_err
    "integer-splitting: this build counts with ${VARIANT}, which this processor does not have\n")
set(failures "")
if(NOT status STREQUAL "1")
    string(APPEND failures "exit status: ${status}, expected 1\n")
endif()
if(NOT err STREQUAL expected_err)
    string(APPEND failures "standard error:\n[${err}]\nexpected:\n[${expected_err}]\n")
endif()
if(NOT out STREQUAL "")
    string(APPEND failures "standard output, expected to be empty:\n[${out}]\n")
endif()
if(failures)
    message("${PROGRAM} on the processor ${CPU} (${EMULATOR}) did not refuse to start as "
            "a build for ${VARIANT} must:\n${failures}")
    message(FATAL_ERROR "${VARIANT}: no refusal")
endif()
