# Read by cpack once it has installed the files to package and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS, set by the configuration that cmake/reproducible.cmake makes):
# the modes of the .deb and the .zip, whatever the umask of the cpack run. Every directory
# and every file that someone may run is 0755, every other file 0644. (CPack makes the
# directories it installs into with the umask's modes.)
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${entry})
        continue()
    endif()
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(NOT IS_DIRECTORY ${entry})
        execute_process(COMMAND test -x ${entry} RESULT_VARIABLE not_executable)
    endif()
    if(IS_DIRECTORY ${entry} OR NOT not_executable)
        list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    file(CHMOD ${entry} PERMISSIONS ${mode})
endforeach()
