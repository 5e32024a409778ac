# The installed layout: <prefix>/lib/brivola is the program folder (the executable with its
# country files, map script and notices, as the program reads them from its own folder), and
# <prefix>/bin/brivola links to the executable there. The desktop gets a .desktop entry, the
# icons (cmake/Art.cmake) and an AppStream metainfo file.
include(GNUInstallDirs)
set(BRIVOLA_INSTALL_PROGRAM_DIR "lib/brivola")

install(TARGETS brivola RUNTIME DESTINATION ${BRIVOLA_INSTALL_PROGRAM_DIR})
# The program finds its folder through /proc/self/exe, which names the link's target.
install(CODE "
    set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin_dir}\")
    file(CREATE_LINK \"../${BRIVOLA_INSTALL_PROGRAM_DIR}/brivola\" \"\${bin_dir}/brivola\" SYMBOLIC)
    message(STATUS \"Linking: \${bin_dir}/brivola\")
")

configure_file(data/brivola.desktop.in "${CMAKE_BINARY_DIR}/${BRIVOLA_APP_ID}.desktop" @ONLY)
configure_file(data/brivola.metainfo.xml.in "${CMAKE_BINARY_DIR}/${BRIVOLA_APP_ID}.metainfo.xml"
    @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/${BRIVOLA_APP_ID}.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_BINARY_DIR}/${BRIVOLA_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
