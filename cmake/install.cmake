# The desktop program installed as any other Linux app, and packaged as a .deb by CPack:
#   bin/brisamo                                           the program
#   share/brisamo/                                        its media (media/ without media/src/)
#   share/applications/com.brisamo.doaharian.desktop      the menu entry
#   share/metainfo/com.brisamo.doaharian.metainfo.xml     the software centre's description
#   share/icons/hicolor/NxN/apps/com.brisamo.doaharian.png  the app's icon, the web build's sizes
#   share/doc/brisamo/copyright                           what the package holds, and whose
# The program finds its media from its own place (backends/sdl/options.hpp, installed_media_dir),
# so the installed tree runs wherever its prefix is and never reads the build tree or the
# checkout. `cpack -G DEB` in the build folder makes the package (README, "Installing the app").
include(GNUInstallDirs)

# The build tree has the installed layout too: bin/brisamo beside share/brisamo, which is a link
# to the media it was configured with, so a program run from the build finds them the same way.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/share")
file(CREATE_LINK "${BRISAMO_MEDIA_DIR}" "${CMAKE_BINARY_DIR}/share/brisamo" SYMBOLIC)

set(BRISAMO_APP_ID com.brisamo.doaharian)
install(TARGETS brisamo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY "${BRISAMO_MEDIA_DIR}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/brisamo
        PATTERN src EXCLUDE)
install(FILES desktop/${BRISAMO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${BRISAMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 192 512)
  install(FILES web/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${BRISAMO_APP_ID}.png)
endforeach()
install(FILES desktop/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian's changelog and the manual page, compressed as its policy asks (-n: no time stamp, the
# same bytes each time).
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/desktop")
foreach(file changelog brisamo.6)
  execute_process(COMMAND gzip -9nc "${CMAKE_SOURCE_DIR}/desktop/${file}"
                  OUTPUT_FILE "${CMAKE_BINARY_DIR}/desktop/${file}.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS desktop/changelog desktop/brisamo.6)
install(FILES "${CMAKE_BINARY_DIR}/desktop/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES "${CMAKE_BINARY_DIR}/desktop/brisamo.6.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The package. Directories are made 0755 whatever the umask of the build, as Debian's policy asks.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisamo)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Brisamo <apps@brisamo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily prayers and songs for young children")
set(CPACK_PACKAGE_DESCRIPTION "Twelve narrated daily prayers and nineteen children's songs
with a simple player, for children of three to six, in Indonesian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the library packages, from the program's own links
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brisamo.example/")
include(CPack)

# The install, moved away from the build and run from an empty folder (backends/sdl/install_test).
if(BRISAMO_TESTS)
  add_test(NAME sdl_installed_app
           COMMAND ${CMAKE_SOURCE_DIR}/backends/sdl/install_test ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/sdl_install)
  set_tests_properties(sdl_installed_app PROPERTIES TIMEOUT 180)
endif()
