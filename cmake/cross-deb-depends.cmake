# Read by cpack for a Linux cross-build (CPACK_PROJECT_CONFIG_FILE): sets the Debian package's
# dependencies from the program itself, where dpkg-shlibdeps has no package data for the
# target's libraries.
#
# Each shared library the program needs belongs to one Debian package. The oldest version of
# that package the program runs with is the one that brought the newest symbol version
# (GLIBC_2.34, GLIBCXX_3.4.11, ...) the program uses from it. Which release brought a symbol
# version is the same on every architecture, so it is looked up in the symbols files of this
# machine's own packages.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
cmake_policy(SET CMP0057 NEW) # if(IN_LIST)

execute_process(COMMAND ${CPACK_CROSS_OBJDUMP} -p -T ${CPACK_CROSS_PROGRAM}
    OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot read the dynamic section of ${CPACK_CROSS_PROGRAM}")
endif()
string(REGEX MATCHALL "\\((GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+\\)" used "${dump}")
list(REMOVE_DUPLICATES used)

set(depends "")
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dump}")
foreach(entry IN LISTS needed)
    string(REGEX REPLACE "NEEDED +" "" library "${entry}")
    if(library MATCHES "^(libc|libm)\\.so\\.6$|^ld-linux")
        set(package libc6)
    elseif(library STREQUAL "libstdc++.so.6")
        set(package libstdc++6)
    elseif(library STREQUAL "libgcc_s.so.1")
        set(package libgcc-s1)
    else()
        message(FATAL_ERROR "${CPACK_CROSS_PROGRAM} needs ${library}, "
                            "for which no Debian package is known here")
    endif()
    if(package IN_LIST packages)
        continue()
    endif()
    list(APPEND packages ${package})

    execute_process(COMMAND dpkg-query --control-path ${package} symbols
        OUTPUT_VARIABLE symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT EXISTS "${symbols_file}")
        message(FATAL_ERROR "no symbols file of ${package} on this machine")
    endif()
    file(STRINGS ${symbols_file} tag_lines REGEX "^ [A-Z]+_[0-9.]+@[A-Z]+_[0-9.]+ ")

    set(oldest 0)
    foreach(tag IN LISTS used)
        string(REGEX REPLACE "[()]" "" tag ${tag})
        string(REPLACE "." "\\." pattern ${tag})
        set(lines ${tag_lines})
        list(FILTER lines INCLUDE REGEX "^ ${pattern}@${pattern} ")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^ [^ ]+ ([^ ]+).*" "\\1" version "${line}")
            if(version VERSION_GREATER oldest)
                set(oldest ${version})
            endif()
        endforeach()
    endforeach()
    if(oldest VERSION_EQUAL 0)
        list(APPEND depends ${package})
    else()
        list(APPEND depends "${package} (>= ${oldest})")
    endif()
endforeach()

list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "Package dependencies read off the program: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
