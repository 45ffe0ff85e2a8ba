# Read by cpack once it has made the packages (CPACK_POST_BUILD_SCRIPTS, set by the
# configuration that cmake/reproducible.cmake makes), before it writes their checksums: the
# same package whoever makes it, whatever the umask.
#   - A .deb: CPack gives each ar member the mode its file had on disk, which follows the
#     umask of the cpack run, and counts in the Installed-Size field the size the file
#     system gives each directory (4 KiB on ext4, less on tmpfs). The field is counted
#     again as dpkg-gencontrol counts it, 1 KiB for each directory and each file's size in
#     KiB rounded up, the control files are packed again as CPack packs them (root/root,
#     0644, the build's date, md5sums first), and the ar archive is written again from the
#     three members, each with mode 100644, owner 0/0 and the build's date, as dpkg-deb
#     writes them. The files of the package, in data.tar, are left as they are.
#   - A .zip: CPack gives its members the user and group of whoever runs cpack, in the
#     order in which the file system lists the directories; cmake/zip-members.py makes
#     them root, 0/0, in the order of their names.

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
            message(FATAL_ERROR "cannot make root the owner of the members of ${package}, in name order")
        endif()
        continue()
    elseif(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    if(NOT CPACK_TAR_PROGRAM OR NOT CPACK_GZIP_PROGRAM)
        message(FATAL_ERROR "CPackConfig.cmake names no tar or gzip for the .deb's control "
                            "files: configure the build again")
    endif()
    set(dir ${CPACK_TEMPORARY_DIRECTORY})
    set(control ${dir}/control.tar.gz)
    file(GLOB data ${dir}/data.tar.*)
    list(LENGTH data datas)
    if(NOT EXISTS ${dir}/debian-binary OR NOT EXISTS ${control} OR NOT EXISTS ${dir}/control
            OR NOT EXISTS ${dir}/md5sums OR NOT datas EQUAL 1)
        message(FATAL_ERROR "${dir} does not hold the members of ${package} "
            "(debian-binary, control.tar.gz with control and md5sums, one data.tar.*)")
    endif()

    # The package's files are the directories beside the control files.
    set(kib 0)
    file(GLOB tops LIST_DIRECTORIES true ${dir}/*)
    foreach(top IN LISTS tops)
        if(NOT IS_DIRECTORY ${top} OR IS_SYMLINK ${top})
            continue()
        endif()
        file(GLOB_RECURSE entries LIST_DIRECTORIES true ${top}/*)
        foreach(entry ${top} ${entries})
            if(IS_DIRECTORY ${entry} OR IS_SYMLINK ${entry})
                math(EXPR kib "${kib} + 1")
            else()
                file(SIZE ${entry} size)
                math(EXPR kib "${kib} + (${size} + 1023) / 1024")
            endif()
        endforeach()
    endforeach()
    file(READ ${dir}/control fields)
    if(NOT fields MATCHES "\nInstalled-Size: [0-9]+\n")
        message(FATAL_ERROR "${dir}/control has no Installed-Size field")
    endif()
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n"
        fields "${fields}")
    file(WRITE ${dir}/control "${fields}")
    execute_process(
        COMMAND ${CPACK_TAR_PROGRAM} --format=gnu --owner=root:0 --group=root:0 --mode=0644
                "--mtime=@$ENV{SOURCE_DATE_EPOCH}" -cf - ./md5sums ./control
        COMMAND ${CPACK_GZIP_PROGRAM} -9n
        WORKING_DIRECTORY ${dir} OUTPUT_FILE ${control} RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
        message(FATAL_ERROR "cannot pack ${dir}/control and md5sums into ${control}")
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
    if(failed)
        message(FATAL_ERROR "cannot write ${package} again from the members in ${dir}")
    endif()
    file(RENAME ${package}.rewritten ${package})
endforeach()
