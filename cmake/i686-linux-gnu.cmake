# Cross-build for 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu). It
# compiles for any i686, with SSE2 and wider units only where the counter picks them at run
# time; it is how the 32-bit code is tested on a 64-bit machine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(qemu_name qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
