# Manual pages, section 1, installed gzip-compressed as Debian expects.
#
#   isoberg_manpage(<program target> "<one-line description>")
#       writes the page with help2man from the program's own --help and --version, so it never
#       drifts from what the program says. Call it beside the program's install rule.
#   isoberg_manpage(<name> "<one-line description>" PAGE <file.1>)
#       installs a hand-written page instead (for a program without a --help of its own, or
#       a Python entry point that is not a CMake target).
include(GNUInstallDirs)
find_program(ISOBERG_HELP2MAN help2man)
find_program(ISOBERG_GZIP gzip REQUIRED)

function(isoberg_manpage name description)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "PAGE" "")
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
    if(arg_PAGE)
        get_filename_component(source ${arg_PAGE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        set(command ${CMAKE_COMMAND} -E copy ${source} ${page})
        set(depends ${source})
    else()
        if(NOT ISOBERG_HELP2MAN)
            message(FATAL_ERROR "help2man is needed for the manual page of ${name}")
        endif()
        # The page's date comes from the project's release, not from the day of the build, so
        # two builds of one release give the same package.
        set(command ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ISOBERG_RELEASE_EPOCH}
            ${ISOBERG_HELP2MAN} --no-info --no-discard-stderr --section=1
            --name=${description} --output=${page} $<TARGET_FILE:${name}>)
        set(depends ${name})
    endif()
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${command}
        COMMAND ${ISOBERG_GZIP} -9nf ${page}
        DEPENDS ${depends}
        COMMENT "Manual page ${name}(1)"
        VERBATIM)
    add_custom_target(${name}-manpage ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
