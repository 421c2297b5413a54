# The Debian package of Isoberg. In a release build directory, `cpack` makes
# isoberg_<version>_<arch>.deb with what `cmake --install` puts in place: the programs, their
# manual pages, the menu entry, the icon and the AppStream description, with the copyright file
# and the changelog where Debian keeps them. The libraries the programs link become the
# package's dependencies. `make package` builds it and checks it with lintian.
include(GNUInstallDirs)

# The changelog names the release; it must be the project's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^isoberg \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog starts with '${changelog_head}', "
                        "not with the release ${PROJECT_VERSION}")
endif()

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/isoberg)
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${ISOBERG_GZIP} -9nc ${PROJECT_SOURCE_DIR}/debian/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
    COMMENT "Compressed changelog")
add_custom_target(isoberg-changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME isoberg)
set(CPACK_PACKAGE_VENDOR "Isoberg maintainers")
set(CPACK_PACKAGE_CONTACT "Isoberg maintainers <maintainers@isoberg.github.io>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "isothermal equation of state of solids: calculator and tables")
# Debian's extended description: lines of at most 79 characters (dpkg indents them).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Isoberg relates the pressure and the volume of a solid on its isotherm by the\n"
    "Murnaghan, Birch-Murnaghan, Vinet and natural-strain equations of state, at\n"
    "2nd, 3rd and 4th order. Type a pressure, a volume, V/V0, a finite strain or a\n"
    "normalised pressure in its window and it shows all the others, with the bulk\n"
    "modulus and its pressure derivative. isoberg-table writes the same numbers as\n"
    "a table, CSV or JSON for scripts and papers. isoberg-pressure gives the\n"
    "pressure of a gauge with its esd: a volume on a published scale at any\n"
    "temperature, or the line of ruby or Sm2+:SrB4O7. isoberg-strain gives the\n"
    "finite strain tensors between unit cells, with their principal strains and\n"
    "esd's.\n"
    "\n"
    "Licence: GPL-3.0-or-later.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) turns the libraries the programs link into dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fit window's icons come from the desktop's icon theme, and from Adwaita where the desktop
# names none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "adwaita-icon-theme")
# The Python module (python/) adds its interpreter and NumPy.
if(ISOBERG_PYTHON_DEPENDS)
    if(CPACK_DEBIAN_PACKAGE_DEPENDS)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ")
    endif()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "${ISOBERG_PYTHON_DEPENDS}")
endif()
include(CPack)
