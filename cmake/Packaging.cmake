# Installing and packaging: the application and tolva in bin, a desktop entry
# and its icon so that the application shows in desktop menus and opens audio
# files, the man pages of both programs, and the copyright file and changelog
# that Debian's policy asks for. CPack makes a Debian package of the same files.

include(GNUInstallDirs)

# One name for the program's command, desktop entry, icon and package.
set(TOLVA_APP_ID vesk-tolva-bank-maker)
# Who answers for the package, in its control file, changelog and copyright
# file. The address is a placeholder until the project has one.
set(TOLVA_MAINTAINER "Vesk <packages@vesk.invalid>")
set(TOLVA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${TOLVA_APP_ID})

# The application's file is named after the product, so it is installed as a
# file, renamed; only installed targets are stripped by CMake, so it is
# stripped here the same way, when the install is asked to strip (as CPack's
# is).
install(PROGRAMS "$<TARGET_FILE:VeskTolvaBankMaker>"
        DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME ${TOLVA_APP_ID})
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${TOLVA_APP_ID}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
install(TARGETS tolva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/${TOLVA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${TOLVA_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The type of the program's session files (*.tolva), for the desktop entry.
install(FILES packaging/${TOLVA_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# tolva_install_gzipped(FILE DESTINATION): FILE of packaging/, given the
# program's version and maintainer, installed compressed as Debian's policy
# asks for man pages and changelogs.
function(tolva_install_gzipped file destination)
    set(configured "${CMAKE_BINARY_DIR}/packaging/${file}")
    configure_file(packaging/${file} "${configured}" @ONLY)
    add_custom_command(OUTPUT "${configured}.gz"
                       COMMAND gzip -9nkf "${configured}"
                       DEPENDS "${configured}")
    string(MAKE_C_IDENTIFIER "tolva_gzip_${file}" target)
    add_custom_target(${target} ALL DEPENDS "${configured}.gz")
    install(FILES "${configured}.gz" DESTINATION ${destination})
endfunction()

tolva_install_gzipped(tolva.1 ${CMAKE_INSTALL_MANDIR}/man1)
tolva_install_gzipped(${TOLVA_APP_ID}.1 ${CMAKE_INSTALL_MANDIR}/man1)
# A package of the project's own is a native one: its changelog is changelog.gz.
tolva_install_gzipped(changelog ${TOLVA_DOC_DIR})

configure_file(packaging/copyright "${CMAKE_BINARY_DIR}/packaging/copyright" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/copyright" DESTINATION ${TOLVA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TOLVA_APP_ID})
set(CPACK_PACKAGE_VENDOR Vesk)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sample bank maker for the Tolva sampler module")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Prepares banks of eight samples in the folder layout that the Tolva\n"
    "sampler module reads from its SD card: a window to fill, preview and name\n"
    "the slots, and the command-line program tolva to write banks in a batch,\n"
    "show what loading finds in audio files and check a card.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# What the programs link comes from dpkg-shlibdeps. JUCE opens the X11
# libraries itself when the window starts, where no linker sees them: Xlib and
# its extension library are needed, the others make the window better.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")

include(CPack)
