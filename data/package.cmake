# The Debian package: what `cmake --install` installs, with its runtime dependencies
# worked out from the binaries by dpkg-shlibdeps, and the font the window draws in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME diskbattle)
set(CPACK_PACKAGE_VENDOR "The Disk Battle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "board game of disks shot across an 8x8 board")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two sides each own eight disks on an 8 x 8 board. The side to move presses on
one of its disks, drags away and releases: the disk is shot through its centre,
faster the longer the drag. Disks slide with friction, strike each other and
leave play past the board's edge. A side that loses all its disks loses the
battle; a line pushed off the board ends the match. Either side can be played
by the computer at one of ten levels from -4 to 5.
.
The package also holds diskbattle-cli, the game's engine on the command line.")
set(CPACK_PACKAGE_CONTACT "Disk Battle maintainers <maintainers@diskbattle.example>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's captions are measured in FreeSans; fontconfig would draw them in another family.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-freefont-ttf)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
