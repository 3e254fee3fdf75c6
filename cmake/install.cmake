# Installation: headers under include/smf_song, the libraries, a CMake package with the
# namespaced targets smf_song::writer and smf_song::player, its version file, and pkg-config files.
include(CMakePackageConfigHelpers)

set(smf_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/smf_song)
set(smf_installed_targets smf_writer smf_player)
if(NOT BUILD_SHARED_LIBS)
  # Static libraries carry their dependencies to the program that links them: the platform
  # layer travels with the player.
  list(APPEND smf_installed_targets smf_platform)
  set_target_properties(smf_platform PROPERTIES EXPORT_NAME platform)
endif()

install(TARGETS ${smf_installed_targets}
  EXPORT smf_song_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smf_song
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smf_song)
install(EXPORT smf_song_targets NAMESPACE smf_song:: DESTINATION ${smf_package_dir}
  FILE smf_song-targets.cmake)

# What the platform layer was built with, for the package configuration to find again.
get_property(smf_platform_packages GLOBAL PROPERTY SMF_PLATFORM_PKG_MODULES)
get_property(smf_platform_packages_prefixed GLOBAL PROPERTY SMF_PLATFORM_PKG_PAIRS)
list(REMOVE_DUPLICATES smf_platform_packages)
list(REMOVE_DUPLICATES smf_platform_packages_prefixed)
string(REPLACE ";" " " smf_platform_packages_prefixed "${smf_platform_packages_prefixed}")
set(SMF_SHARED ${BUILD_SHARED_LIBS})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/smf_song-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/smf_song-config.cmake INSTALL_DESTINATION ${smf_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/smf_song-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/smf_song-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/smf_song-config-version.cmake DESTINATION ${smf_package_dir})

# pkg-config: smf_song_writer (the writer alone) and smf_song (the writer and the player).
set(smf_pc_requires "")
set(smf_pc_libs_extra "")
foreach(module IN LISTS smf_platform_packages)
  string(APPEND smf_pc_requires " ${module}")
endforeach()
if(BUILD_SHARED_LIBS)
  set(smf_pc_player_libs "-lsmf_player -lsmf_writer")
  set(smf_pc_requires_field "Requires.private:${smf_pc_requires}")
  set(smf_pc_writer_libs "-lsmf_writer")
else()
  set(smf_pc_player_libs "-lsmf_player -lsmf_platform -lsmf_writer -lstdc++ -lm -lpthread")
  set(smf_pc_requires_field "Requires:${smf_pc_requires}")
  set(smf_pc_writer_libs "-lsmf_writer -lstdc++")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/smf_song.pc.in ${CMAKE_CURRENT_BINARY_DIR}/smf_song.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/smf_song_writer.pc.in ${CMAKE_CURRENT_BINARY_DIR}/smf_song_writer.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/smf_song.pc ${CMAKE_CURRENT_BINARY_DIR}/smf_song_writer.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

include(cmake/package.cmake)
