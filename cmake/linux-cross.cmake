# Shared by the Linux cross-build toolchain files, which set CMAKE_SYSTEM_PROCESSOR and
# qemu_name first.
set(CMAKE_SYSTEM_NAME Linux)
set(cross_triplet ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)

set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run the programs under qemu's user-mode emulator (Debian: qemu-user-static). The
# programs are linked against the shared C and C++ libraries, as a Debian package wants
# them; -L tells qemu where the cross libraries and the dynamic loader live.
find_program(QEMU_PROGRAM ${qemu_name})
if(QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L /usr/${cross_triplet})
endif()
