# Cross-build for 32-bit Windows with Debian's MinGW-w64 compiler (g++-mingw-w64-i686).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# The tests run the 32-bit programs under wine64, which needs wine's 32-bit Windows DLLs
# (the directory i386-windows): installed with wine32 in /usr/lib/i386-linux-gnu/wine, or
# anywhere else named by WINE_I386_DLL_DIR, by default the first entry of WINEDLLPATH that
# holds them. On a machine without wine32, .ci/wine-wow64.sh fetches them, and wine64 runs
# the programs in its WoW64 mode, with no 32-bit Linux code. WINEDLLPATH and WINEDEBUG=-all
# (quiet) are part of the emulator's command, so ctest needs nothing else set; the wine
# prefix (WINEPREFIX, else ~/.wine) must have been made with the DLLs on WINEDLLPATH.
# Without the DLLs there is no emulator, and the tests are not built; while the variable is
# empty, each configuring looks again.
if(NOT WINE_I386_DLL_DIR)
    set(dll_dirs "$ENV{WINEDLLPATH}")
    string(REPLACE ":" ";" dll_dirs "${dll_dirs}")
    list(APPEND dll_dirs /usr/lib/i386-linux-gnu/wine)
    set(found_dll_dir "")
    foreach(candidate IN LISTS dll_dirs)
        if(EXISTS "${candidate}/i386-windows/ntdll.dll")
            set(found_dll_dir "${candidate}")
            break()
        endif()
    endforeach()
    set(WINE_I386_DLL_DIR "${found_dll_dir}" CACHE PATH
        "Directory holding wine's i386-windows DLLs, for the tests under wine64" FORCE)
endif()
find_program(WINE64_PROGRAM wine64 PATHS /usr/lib/wine)
if(WINE64_PROGRAM AND EXISTS "${WINE_I386_DLL_DIR}/i386-windows/ntdll.dll")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all
        "WINEDLLPATH=${WINE_I386_DLL_DIR}" ${WINE64_PROGRAM})
elseif(WINE_I386_DLL_DIR AND NOT EXISTS "${WINE_I386_DLL_DIR}/i386-windows/ntdll.dll")
    message(WARNING "WINE_I386_DLL_DIR is ${WINE_I386_DLL_DIR}, which holds no "
                    "i386-windows/ntdll.dll: the 32-bit programs cannot run under wine")
endif()
