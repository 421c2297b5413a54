# Installs the build tree into a scratch prefix, as `cmake --install` does for a user, and checks
# that the program, its menu entry and its icon land where the desktop looks for them.
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch prefix> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(program ${PREFIX}/bin/isoberg)
set(entry ${PREFIX}/share/applications/isoberg.desktop)
set(icon ${PREFIX}/share/icons/hicolor/64x64/apps/isoberg.png)
set(metainfo ${PREFIX}/share/metainfo/io.github.isoberg.Isoberg.metainfo.xml)
foreach(path ${program} ${entry} ${icon} ${metainfo})
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

# The menu entry starts the installed program by name and shows the installed icon.
file(STRINGS ${entry} lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Exec=isoberg" "Icon=isoberg" "Terminal=false")
    if(NOT wanted IN_LIST lines)
        message(FATAL_ERROR "${entry} lacks the line ${wanted}")
    endif()
endforeach()

# A 64 x 64 PNG, as its folder of the icon theme says: the signature, then the IHDR size.
file(READ ${icon} header LIMIT 24 HEX)
if(NOT header STREQUAL "89504e470d0a1a0a0000000d494844520000004000000040")
    message(FATAL_ERROR "${icon} is not a 64 x 64 PNG: ${header}")
endif()

# Software centres find the program by its AppStream id, and start it by the menu entry named there.
file(READ ${metainfo} component)
foreach(wanted "<id>io.github.isoberg.Isoberg</id>"
               "<launchable type=\"desktop-id\">isoberg.desktop</launchable>")
    string(FIND "${component}" "${wanted}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${metainfo} lacks ${wanted}")
    endif()
endforeach()
