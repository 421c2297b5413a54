# The Debian package of the desktop calculator. In a release build directory, `cpack` makes
# isoberg_<version>_<arch>.deb with what `cmake --install` puts in place: the program, its menu
# entry and its icon. The Qt libraries it needs become the package's dependencies.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME isoberg)
set(CPACK_PACKAGE_VENDOR "Isoberg maintainers")
set(CPACK_PACKAGE_CONTACT "Isoberg maintainers <maintainers@users.noreply.c-seed-6eafe0fe.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "calculator for the isothermal equation of state of solids")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Isoberg relates the pressure and the volume of a solid on its isotherm by the Murnaghan, "
    "Birch-Murnaghan, Vinet and natural-strain equations of state. Type a pressure, a volume, "
    "V/V0, a finite strain or a normalised pressure and it shows all the others, with the "
    "bulk modulus and its pressure derivative.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# dpkg-shlibdeps (from dpkg-dev) turns the libraries the program links into dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module (python/) adds its interpreter and NumPy.
if(ISOBERG_PYTHON_DEPENDS)
    if(CPACK_DEBIAN_PACKAGE_DEPENDS)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ")
    endif()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS "${ISOBERG_PYTHON_DEPENDS}")
endif()
include(CPack)
