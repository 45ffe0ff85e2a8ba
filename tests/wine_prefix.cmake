# Makes the wine prefix the tests run in (WINEPREFIX in the environment) ready before the
# first test starts: created or brought up to date by wineboot, which waits for its own work
# to finish, and settled, with every process that work started ended. A test that starts
# while wine is still creating or updating the prefix can find it half made: wine then fails
# to start the program under test.
#
# Wine's null graphics driver lets a console work without a display, so that the console
# tests can read back what the program showed.
#
# Called with -DWINE=path-of-wine -DWINESERVER=path-of-wineserver.
if("$ENV{WINEPREFIX}" STREQUAL "")
    message(FATAL_ERROR "WINEPREFIX is not set: no prefix to make")
endif()
foreach(step "wineboot;--init"
             "reg;add;HKCU\\Software\\Wine\\Drivers;/v;Graphics;/d;null;/f")
    execute_process(COMMAND ${WINE} ${step} RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " words "${step}")
        message(FATAL_ERROR "wine ${words} failed in $ENV{WINEPREFIX}: ${status}")
    endif()
endforeach()
execute_process(COMMAND ${WINESERVER} -w RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineserver -w failed in $ENV{WINEPREFIX}: ${status}")
endif()
