# Each library exposes only its own folder: its include root in the build tree holds one link,
# named like the folder, to that folder. A file can then include "engine/..." only when its
# target links the engine, so a layer that includes one above it fails to build.
#   isoberg_expose_headers(<target> <folder, "." for the current one> [PRIVATE])
function(isoberg_expose_headers target folder)
    get_filename_component(path ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${path} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${path} ${root}/${name} SYMBOLIC)
    set(scope PUBLIC)
    if(ARGC GREATER 2)
        set(scope ${ARGV2})
    endif()
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
