# Read by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS, set by the
# configuration that cmake/reproducible.cmake makes), before it writes their checksums: the
# same package whoever makes it, whatever the umask.
#   - A .deb: its ar archive is written again from the same three members, each with mode
#     100644, owner 0/0 and the build's date, as dpkg-deb writes them. CPack gives each ar
#     member the mode its file had on disk, which follows the umask of the cpack run; the
#     tar files inside (root/root, fixed modes) are left as they are.
#   - A .zip: CPack gives its members the user and group of whoever runs cpack, and
#     directories the umask's modes; cmake/zip-members.py makes them root, 0/0, with the
#     .deb's modes.

# Sets OUT_VAR to VALUE padded with spaces to WIDTH characters: a field of an ar header.
function(ar_field out_var value width)
    string(LENGTH "${value}" length)
    if(length GREATER width)
        message(FATAL_ERROR "\"${value}\" does not fit an ar header field of ${width}")
    endif()
    math(EXPR padding "${width} - ${length}")
    string(REPEAT " " ${padding} spaces)
    set(${out_var} "${value}${spaces}" PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
        execute_process(COMMAND ${CPACK_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/zip-members.py
            ${package} RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "cannot set the owner and modes of the members of ${package}")
        endif()
        continue()
    elseif(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(dir ${CPACK_TEMPORARY_DIRECTORY})
    file(GLOB control ${dir}/control.tar.*)
    file(GLOB data ${dir}/data.tar.*)
    list(LENGTH control controls)
    list(LENGTH data datas)
    if(NOT EXISTS ${dir}/debian-binary OR NOT controls EQUAL 1 OR NOT datas EQUAL 1)
        message(FATAL_ERROR "${dir} does not hold the members of ${package} "
                            "(debian-binary, one control.tar.*, one data.tar.*)")
    endif()
    set(parts ${dir}/ar-magic)
    file(WRITE ${dir}/ar-magic "!<arch>\n")
    file(WRITE ${dir}/ar-padding "\n")
    foreach(member ${dir}/debian-binary ${control} ${data})
        get_filename_component(name ${member} NAME)
        file(SIZE ${member} size)
        ar_field(header "${name}" 16)
        foreach(field "$ENV{SOURCE_DATE_EPOCH};12" "0;6" "0;6" "100644;8" "${size};10")
            list(GET field 0 value)
            list(GET field 1 width)
            ar_field(value "${value}" ${width})
            string(APPEND header "${value}")
        endforeach()
        file(WRITE ${dir}/ar-header-${name} "${header}`\n")
        list(APPEND parts ${dir}/ar-header-${name} ${member})
        math(EXPR odd "${size} % 2")
        if(odd)
            list(APPEND parts ${dir}/ar-padding)
        endif()
    endforeach()
    execute_process(COMMAND ${CPACK_CMAKE_COMMAND} -E cat ${parts}
        OUTPUT_FILE ${package}.rewritten RESULT_VARIABLE failed)
    file(SIZE ${package} old_size)
    file(SIZE ${package}.rewritten new_size)
    if(failed OR NOT old_size EQUAL new_size)
        message(FATAL_ERROR "cannot write ${package} again from the members in ${dir}")
    endif()
    file(RENAME ${package}.rewritten ${package})
endforeach()
