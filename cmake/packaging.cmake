# What `cmake --install` puts on a studio's machine, and the Debian package CPack makes of it
# (scripts/package.sh): the program, the sample-data tool, the templates the program copies
# into each user's data folder, the help, and the desktop entry with its icon.
include(GNUInstallDirs)
# Installing (and packaging) builds the programs it installs, not every test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS zentavo-seed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program looks for these beside itself, then in ../share/zentavo (see installTemplates
# and helpDocument).
install(DIRECTORY templates/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zentavo/templates
    FILES_MATCHING PATTERN "*.fr3" PATTERN "*.prt")
install(DIRECTORY help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zentavo/help)
install(FILES src/app/icons/zentavo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES src/app/icons/zentavo-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME zentavo.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zentavo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Photo studio management: customers, delivery notes, reports")
set(CPACK_PACKAGE_DESCRIPTION
    "Zentavo keeps a photo studio's or photo-finishing lab's customer tree, catalogue,\n\
delivery notes, purchases, cheques and VAT invoices, and prints their reports.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # zentavo_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zentavo developers <dev@zentavo.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zentavo.invalid")
# The shared libraries the programs link come from dpkg-shlibdeps; it cannot see the SQLite
# driver Qt loads as a plugin, nor the Chinese fonts every window and printout uses.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-cjk")
# Chinese standard dialogs, the calculator the tool bar starts, printing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gnome-calculator | galculator, cups")
include(CPack)
