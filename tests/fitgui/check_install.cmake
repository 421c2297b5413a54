# Runs the fit window's install rules into a scratch prefix, as `cmake --install` does for a
# user, and checks that the program, its menu entry and its icon land where
# the program and the desktop look.
#   cmake -DINSTALL_SCRIPT=<its cmake_install.cmake> -DPREFIX=<scratch prefix> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${PREFIX} -P ${INSTALL_SCRIPT}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "installing failed: ${status}")
endif()

set(program ${PREFIX}/bin/isoberg-fit-gui)
set(entry ${PREFIX}/share/applications/isoberg-fit-gui.desktop)
set(icon ${PREFIX}/share/icons/hicolor/scalable/apps/isoberg-fit-gui.svg)
set(metainfo ${PREFIX}/share/metainfo/io.github.isoberg.IsobergFit.metainfo.xml)
foreach(path ${program} ${entry} ${icon} ${metainfo})
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()

# The menu entry starts the installed program by name, with a file, under one main category.
file(STRINGS ${entry} lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=Isoberg Fit" "Exec=isoberg-fit-gui %f"
               "Icon=isoberg-fit-gui" "Terminal=false" "Categories=Science;Physics;")
    if(NOT wanted IN_LIST lines)
        message(FATAL_ERROR "${entry} lacks the line ${wanted}")
    endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
endif()

file(READ ${icon} svg LIMIT 200)
if(NOT svg MATCHES "^<svg ")
    message(FATAL_ERROR "${icon} is not an SVG picture")
endif()

# Software centres find the program by its AppStream id, and start it by the menu entry named there.
file(READ ${metainfo} component)
foreach(wanted "<id>io.github.isoberg.IsobergFit</id>"
               "<launchable type=\"desktop-id\">isoberg-fit-gui.desktop</launchable>")
    string(FIND "${component}" "${wanted}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${metainfo} lacks ${wanted}")
    endif()
endforeach()
