# Included from CMakeLists.txt after the targets and the install rules, before CPack: the
# same source gives the same bytes, whatever the directory, the time or the user that builds
# it.
#
# The build's date is SOURCE_DATE_EPOCH where it is set when configuring, else the date of
# the first entry of doc/changelog, as Debian's tools take it, so that an unpacked release
# tarball with no git history gives the same bytes as a checkout. Never the time of the
# build. Every file in the packages carries that date; the programs carry none.

# Sets OUT_VAR to the date of the changelog's first entry, in seconds since 1970-01-01 UTC.
# The entry's trailer line is " -- NAME <ADDRESS>  Wed, 16 Dec 2026 00:00:00 +0000" (the
# date as RFC 2822 writes it). A date that cannot be read, or whose day of the week does not
# match, stops configuring with a message that names the line.
function(changelog_date_epoch changelog out_var)
    file(STRINGS ${changelog} trailers REGEX "^ -- ")
    if(NOT trailers)
        message(FATAL_ERROR "${changelog}: no trailer line (\" -- NAME <ADDRESS>  DATE\"), "
                            "so the build has no date to give the packages")
    endif()
    list(GET trailers 0 trailer)
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(JOIN weekdays "|" weekday_names)
    list(JOIN months "|" month_names)
    set(expected "expected \" -- NAME <ADDRESS>  Wed, 16 Dec 2026 00:00:00 +0000\"")
    if(trailer MATCHES "^ -- [^<]*<[^>]*>  (.*)$")
        set(date "${CMAKE_MATCH_1}")
    endif()
    if(NOT date MATCHES "^(${weekday_names}), ([0-9][0-9]?) (${month_names}) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ([+-][0-9][0-9][0-9][0-9])$")
        message(FATAL_ERROR "${changelog}: cannot read the date of the first entry in "
                            "\"${trailer}\": ${expected} (two spaces before the date)")
    endif()
    set(weekday ${CMAKE_MATCH_1})
    set(month_name ${CMAKE_MATCH_3})
    set(time ${CMAKE_MATCH_5})
    set(zone ${CMAKE_MATCH_6})
    set(fields day=${CMAKE_MATCH_2} year=${CMAKE_MATCH_4})
    string(REGEX REPLACE "^(..):(..):(..)$" "hour=\\1;minute=\\2;second=\\3" time_fields ${time})
    string(REGEX REPLACE "^(.)(..)(..)$" "zone_hours=\\2;zone_minutes=\\3" zone_fields ${zone})
    string(SUBSTRING ${zone} 0 1 sign)
    # Leading zeros off, so that math() reads every field as a decimal number.
    foreach(field IN LISTS fields time_fields zone_fields)
        string(REGEX MATCH "^[a-z_]+" name ${field})
        string(REGEX REPLACE "^[a-z_]+=0*([0-9])" "\\1" ${name} ${field})
    endforeach()
    list(FIND months ${month_name} month)
    math(EXPR month "${month} + 1")

    set(month_days 31 28 31 30 31 30 31 31 30 31 30 31)
    math(EXPR by4 "${year} % 4")
    math(EXPR by100 "${year} % 100")
    math(EXPR by400 "${year} % 400")
    if((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0)
        list(TRANSFORM month_days REPLACE "^28$" 29 AT 1)
    endif()
    math(EXPR month_index "${month} - 1")
    list(GET month_days ${month_index} last_day)
    if(year LESS 1970 OR day LESS 1 OR day GREATER last_day OR hour GREATER 23
            OR minute GREATER 59 OR second GREATER 60 OR zone_hours GREATER 23
            OR zone_minutes GREATER 59)
        message(FATAL_ERROR "${changelog}: the date of the first entry in \"${trailer}\" "
                            "is no valid date of 1970 or later")
    endif()

    # Days since 1970-01-01 of the proleptic Gregorian calendar: the year is counted from
    # March, so that the leap day comes last; 146097 days make 400 years.
    if(month LESS_EQUAL 2)
        math(EXPR y "${year} - 1")
        math(EXPR m "${month} + 9")
    else()
        set(y ${year})
        math(EXPR m "${month} - 3")
    endif()
    math(EXPR era "${y} / 400")
    math(EXPR year_of_era "${y} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${m} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")

    math(EXPR weekday_index "(${days} + 4) % 7") # 1970-01-01 was a Thursday
    list(GET weekdays ${weekday_index} real_weekday)
    if(NOT weekday STREQUAL real_weekday)
        message(FATAL_ERROR "${changelog}: the first entry's date in \"${trailer}\" says "
                            "${weekday}, but that day was a ${real_weekday}")
    endif()

    # The time is the zone's: UTC is that time less the zone's offset.
    math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second}")
    math(EXPR offset "${zone_hours} * 3600 + ${zone_minutes} * 60")
    if(sign STREQUAL "+")
        math(EXPR epoch "${epoch} - ${offset}")
    else()
        math(EXPR epoch "${epoch} + ${offset}")
    endif()
    if(epoch LESS 0)
        message(FATAL_ERROR "${changelog}: the date of the first entry in \"${trailer}\" "
                            "is before 1970-01-01 00:00:00 UTC")
    endif()
    set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(build_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT build_date_epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${build_date_epoch}\": expected the "
                            "build's date as a whole number of seconds since 1970-01-01 UTC")
    endif()
    set(build_date_source "SOURCE_DATE_EPOCH")
else()
    changelog_date_epoch(${debian_changelog} build_date_epoch)
    set(build_date_source "the first entry of doc/changelog")
endif()
message(STATUS "The packages' files are dated ${build_date_epoch} (${build_date_source})")

# The programs: no build directory in them (__FILE__, debug information), and no link time
# in the Windows executables' header, which leaves its checksum the same too. windres puts
# no time in the version resource. (A build directory inside the source tree is the later,
# longer prefix, which GCC tries first.)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(integer-splitting PRIVATE
        -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
        -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
if(MINGW)
    target_link_options(integer-splitting PRIVATE LINKER:--no-insert-timestamp)
endif()

# The packages: cpack gets the build's date in SOURCE_DATE_EPOCH, with which CPack dates
# every member of the .deb (the ar members, both tar files and their gzip headers) and of
# the .zip (its local times in UTC). Before packing, cmake/staged-modes.cmake gives the
# files and directories fixed modes, whatever the umask; after, cmake/package-members.cmake
# makes the rest of each package independent of who makes it and on which file system:
# owners root, the members in a fixed order and with fixed modes, the .deb's Installed-Size.
# A SHA-256 file beside each package, PACKAGE.sha256, holds "HASH  PACKAGE", which
# "sha256sum -c PACKAGE.sha256" checks in the package's directory.
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(build_date_config ${CMAKE_CURRENT_BINARY_DIR}/CPackBuildDate.cmake)
string(CONCAT build_date_text
    "# Read by cpack (CPACK_PROJECT_CONFIG_FILE), made by cmake/reproducible.cmake: the\n"
    "# packages are dated ${build_date_epoch}, from ${build_date_source} when configuring.\n"
    "set(ENV{SOURCE_DATE_EPOCH} ${build_date_epoch})\n"
    "# A .zip holds each file's time as a local time: the time in UTC, whatever the zone.\n"
    "set(ENV{TZ} UTC0)\n"
    "set(CPACK_PRE_BUILD_SCRIPTS \"${CMAKE_CURRENT_LIST_DIR}/staged-modes.cmake\")\n"
    "set(CPACK_POST_BUILD_SCRIPTS \"${CMAKE_CURRENT_LIST_DIR}/package-members.cmake\")\n")
set(CPACK_CMAKE_COMMAND ${CMAKE_COMMAND})
if(WIN32)
    # For the .zip's owners and order: Debian's own python3 before any other on the PATH.
    find_program(PACKAGE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(PACKAGE_PYTHON3 python3 REQUIRED)
    set(CPACK_PYTHON3 ${PACKAGE_PYTHON3})
else()
    # For the .deb's control files.
    find_program(TAR_PROGRAM tar REQUIRED)
    set(CPACK_TAR_PROGRAM ${TAR_PROGRAM})
    set(CPACK_GZIP_PROGRAM ${GZIP_PROGRAM})
endif()
if(CPACK_PROJECT_CONFIG_FILE)
    string(APPEND build_date_text
        "cmake_policy(SET CMP0011 NEW) # the policies it sets stay in it\n"
        "include(\"${CPACK_PROJECT_CONFIG_FILE}\")\n")
endif()
file(CONFIGURE OUTPUT ${build_date_config} CONTENT "${build_date_text}" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${build_date_config})
