# Starts the probe tests/counter_variants_here.cpp and a build of the program that names the
# variant it counts with (SAY_COUNTER_VARIANT), both under EMULATOR (its words joined by |;
# empty: started directly). The program must count with the first variant the probe prints,
# the widest this processor runs, and answer p(5) and p(416), the largest count that fits,
# for which the variant's own vector code runs at length: code compiled for a wider unit
# than the processor has dies there of SIGILL, where a small n may never reach it.
#   cmake -DEMULATOR="qemu-x86_64-static|-cpu|qemu64" -DPROBE=path -DPROGRAM=path
#         -P chosen_variant.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROBE}
    TIMEOUT 60
    RESULT_VARIABLE probe_status
    OUTPUT_VARIABLE variants_here
    ERROR_VARIABLE probe_err)
if(NOT probe_status STREQUAL "0" OR NOT variants_here MATCHES "^([a-z0-9]+)\n")
    message(FATAL_ERROR "${PROBE} (status ${probe_status}) printed no variant:\n"
                        "[${variants_here}]\n[${probe_err}]")
endif()
set(widest ${CMAKE_MATCH_1})

execute_process(COMMAND ${emulator} ${PROGRAM}
    INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/chosen_variant_input
    TIMEOUT 60
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
set(expected_err "integer-splitting: counts with ${widest}\n")
set(failures "")
if(NOT status STREQUAL "0")
    string(APPEND failures "exit status: ${status}, expected 0\n")
endif()
if(NOT err STREQUAL expected_err)
    string(APPEND failures "standard error:\n[${err}]\nexpected:\n[${expected_err}]\n")
endif()
set(missing "")
foreach(answer "p(5) = 7" "p(416) = 17873792969689876004")
    string(REGEX REPLACE "[()]" "\\\\\\0" pattern "${answer}")
    if(NOT out MATCHES "\nThe number of integer splitting ${pattern} \n")
        list(APPEND missing "${answer}")
    endif()
endforeach()
if(missing)
    list(JOIN missing " nor " missing)
    string(APPEND failures "standard output has no ${missing}:\n[${out}]\n")
endif()
if(failures)
    string(REPLACE ";" " " command "${emulator};${PROGRAM}")
    message("${command} must count with ${widest}, the widest variant this processor runs "
            "as ${PROBE} finds it, and answer p(5) and p(416):\n${failures}")
    message(FATAL_ERROR "the default program does not count with ${widest} here, "
                        "or does not answer with it")
endif()
