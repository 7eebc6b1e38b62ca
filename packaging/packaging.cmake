# Installation and the Debian package (`make package`). The version is the
# project version of the top CMakeLists.txt, the one place it is written.
include(GNUInstallDirs)

set(TARVOLA_APP_ID org.tarvola.Tarvola)
string(TIMESTAMP TARVOLA_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${TARVOLA_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${TARVOLA_APP_ID}.metainfo.xml @ONLY)

install(TARGETS tarvola tarvola-scale-sim tarvola-central RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TARVOLA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TARVOLA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TARVOLA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvola)
set(CPACK_PACKAGE_VENDOR "Tarvola")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvola <support@tarvola.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pesée des livraisons des producteurs sur pont-bascule")
# The long description under the summary, as one string (CPack indents it).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Tarvola enregistre chaque livraison d'une station d'achat en deux pesées\n"
       "sur une bascule reliée par port série, calcule le poids net et le montant,\n"
       "imprime le bon de pesée, sauvegarde ses données chaque jour et présente\n"
       "tableaux de bord, statistiques et exports PDF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Shared libraries found by dpkg-shlibdeps; the Qt platform plugins (to open
# a window at all) and fonts are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
