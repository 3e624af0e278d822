# The Debian package: `cpack -G DEB` in the build folder makes quorvane_VERSION_ARCH.deb,
# with its run-time dependencies found by dpkg-shlibdeps.
set(QV_MAINTAINER "Quorvane maintainers <maintainers@users.noreply.c-seed-3502f31d.example>"
    CACHE STRING "The Debian package's maintainer")

# What Debian asks of every package besides the program: the copyright, the changelog
# and the manual page, the last two compressed the way dpkg expects (gzip -9n).
set(QV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
foreach(doc changelog quorvane.1 quorvane-cli.1)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/packaging/${doc}
            ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${doc}
    VERBATIM)
endforeach()
add_custom_target(quorvane_packaging_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/quorvane.1.gz
          ${CMAKE_BINARY_DIR}/packaging/quorvane-cli.1.gz)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${QV_DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvane.1.gz ${CMAKE_BINARY_DIR}/packaging/quorvane-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT ${QV_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module is built for the release's Python 3; dpkg-shlibdeps finds the libraries.
if(QV_BUILD_PYTHON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(QV_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QV_HOMEPAGE_URL})
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of FullProf PCR files for Rietveld refinement")
# The summary opens the package's description; CPack indents the lines that follow.
set(CPACK_PACKAGE_DESCRIPTION "Quorvane is a desktop editor for powder-diffraction scientists. In one
window of four pages you fill in a Rietveld refinement for FullProf: the
global codes, the instrument and refinement values, background points and
excluded regions, and up to eight crystalline phases of up to 100 atoms
each. It saves them as one PCR control file, in the layout FullProf reads.")
include(CPack)
