# The Debian package: `cmake --build build --target package` writes build/vyl_VERSION_amd64.deb
# holding what the install rules install, under /usr. tests/app/deb-package-test.sh checks it in CTest,
# scripts/deb-test installs it on a fresh Debian 12.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vyl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "VYL developers <vyl@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "thermal map viewer and builder for glider and paraglider pilots")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shows .vyl thermal maps (a 300 x 300 km grid of 250 m cells, each a climb-rate\n\
class and how much flying time stands behind it) and builds them from IGC and GPX\n\
flight logs. vyl is the viewer; vyl-build makes maps from logs, vyl-export writes\n\
GeoTIFF, PNG and CUP waypoints of a map, vyl-render draws a map to a PNG without a\n\
window, and vyl-sample writes demo maps and simulated flights. Two demo maps and the\n\
viewer's sound cues are in /usr/share/vyl.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The desktop entry is written at install time with CMAKE_INSTALL_PREFIX in it; installing into
# DESTDIR keeps that prefix /usr instead of CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Every program opens GDAL with dlopen (gdal/), which dpkg-shlibdeps cannot see: name the
# package that holds the library built against (Debian 12's libgdal32 where dpkg cannot say).
set(vyl_gdal_package libgdal32)
if(VYL_GDAL_RUNTIME_FILE)
  execute_process(COMMAND dpkg-query -S "${VYL_GDAL_RUNTIME_FILE}" OUTPUT_VARIABLE vyl_gdal_owner
                  ERROR_QUIET RESULT_VARIABLE vyl_gdal_query)
  if(vyl_gdal_query EQUAL 0 AND vyl_gdal_owner MATCHES "^([^:,]+)")
    set(vyl_gdal_package "${CMAKE_MATCH_1}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vyl_gdal_package}")
# Qt asks for "MS Sans Serif", which fontconfig answers with DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# No maintainer scripts: Debian's triggers on /usr/share/applications, /usr/share/mime/packages,
# /usr/share/icons and /usr/share/man refresh those databases on install and on removal.
include(CPack)
