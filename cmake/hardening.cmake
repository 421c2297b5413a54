# The hardening flags Debian builds its packages with (stack protector, _FORTIFY_SOURCE,
# format-security, read-only relocations bound at start-up), taken from dpkg-buildflags with
# every hardening feature on. The build type keeps deciding optimisation and debug information,
# so dpkg's -O2 and -g are left out. The release preset turns this on for the package.
option(ISOBERG_DPKG_BUILDFLAGS "Build with the hardening flags of dpkg-buildflags" OFF)
if(NOT ISOBERG_DPKG_BUILDFLAGS)
    return()
endif()

find_program(ISOBERG_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)
function(isoberg_dpkg_flags variable kind)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${ISOBERG_DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${text}")
    list(REMOVE_ITEM flags -O2 -g)
    set(${variable} ${flags} PARENT_SCOPE)
endfunction()

isoberg_dpkg_flags(cppflags CPPFLAGS)
isoberg_dpkg_flags(cxxflags CXXFLAGS)
isoberg_dpkg_flags(ldflags LDFLAGS)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
message(STATUS "Hardening flags of dpkg-buildflags: ${cppflags} ${cxxflags} ${ldflags}")
