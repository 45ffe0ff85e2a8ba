# Cross-build for 64-bit Windows with Debian's MinGW-w64 compiler (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# The tests run the 64-bit programs under wine; WINEDEBUG=-all keeps wine quiet.
find_program(WINE_PROGRAM NAMES wine64 wine)
if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${WINE_PROGRAM})
endif()
