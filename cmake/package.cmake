# A Debian package of the installed tree: `cpack -G DEB` in the build folder. A static build
# makes a development package whose programs link the system libraries themselves, so it depends
# on their -dev packages; a shared build depends on the runtime libraries only.
set(CPACK_PACKAGE_NAME "libsmf-song-dev")
set(CPACK_PACKAGE_VENDOR "smf_song")
set(CPACK_PACKAGE_CONTACT "smf_song developers <smf-song@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
if(BUILD_SHARED_LIBS)
  set(CPACK_PACKAGE_NAME "libsmf-song1")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "librtmidi-dev, libjack-jackd2-dev | libjack-dev, libfluidsynth-dev, libasound2-dev, libglib2.0-dev, pkg-config")
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
