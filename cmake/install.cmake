# Installation: headers under include/smf_song, the libraries, a CMake package and pkg-config
# files. A static and a shared build install into the same prefix side by side (the Debian -dev
# package ships both): each adds the targets of its own kind, and every file both of them install
# comes out the same from either, but for smf_song.pc, whose Libs.private names libsmf_platform
# only in a static build (either file serves a prefix holding both kinds).
include(CMakePackageConfigHelpers)

set(smf_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/smf_song)
if(BUILD_SHARED_LIBS)
  set(smf_kind shared)
  set(smf_installed_targets smf_writer smf_player)
else()
  set(smf_kind static)
  # A program linking the static player links the platform layer too.
  set(smf_installed_targets smf_writer smf_player smf_platform)
endif()
foreach(target IN LISTS smf_installed_targets)
  string(REGEX REPLACE "^smf_" "" name ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name}_${smf_kind})
endforeach()

install(TARGETS ${smf_installed_targets}
  EXPORT smf_song_${smf_kind}_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smf_song
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smf_song)
# The loader's names before 1.2 (smf_load, smf_load_bytes) clash with the declarations of
# Debian's libsmf-dev: their header is installed only when asked for.
option(SMF_INSTALL_OLD_LOADER_NAMES "Install smf_reader_old_names.h (smf_load, smf_load_bytes)" OFF)
if(SMF_INSTALL_OLD_LOADER_NAMES)
  install(FILES ${PROJECT_SOURCE_DIR}/reader/smf_reader_old_names.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/smf_song)
endif()
install(EXPORT smf_song_${smf_kind}_targets NAMESPACE smf_song:: DESTINATION ${smf_package_dir}
  FILE smf_song-${smf_kind}-targets.cmake)

# The system libraries the platform layer links, as found at configure time: the static
# package names them for programs (CMake and pkg-config alike); compile flags stay out, the
# public headers include none of these libraries.
# The linker's own folders are left out: naming them would only put the system's libraries
# ahead of others the program asked for.
get_property(smf_dep_prefixes GLOBAL PROPERTY SMF_PLATFORM_PKG_PREFIXES)
set(smf_static_dependencies "")
set(smf_pc_system_dirs "")
set(smf_pc_system_libs "")
foreach(prefix IN LISTS smf_dep_prefixes)
  get_property(libraries GLOBAL PROPERTY SMF_PLATFORM_PKG_${prefix}_LIBRARIES)
  get_property(all_directories GLOBAL PROPERTY SMF_PLATFORM_PKG_${prefix}_LIBRARY_DIRS)
  set(directories "")
  foreach(directory IN LISTS all_directories)
    if(NOT directory IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
      list(APPEND directories ${directory})
      if(NOT " -L${directory}" IN_LIST smf_pc_system_dirs)
        list(APPEND smf_pc_system_dirs " -L${directory}")
      endif()
    endif()
  endforeach()
  string(APPEND smf_static_dependencies "smf_song_system_library(${prefix} \"${libraries}\" \"${directories}\")\n")
  foreach(library IN LISTS libraries)
    string(APPEND smf_pc_system_libs " -l${library}")
  endforeach()
endforeach()
string(REPLACE ";" "" smf_pc_system_dirs "${smf_pc_system_dirs}")
string(PREPEND smf_pc_system_libs "${smf_pc_system_dirs}")
if(NOT BUILD_SHARED_LIBS)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/smf_song-static-dependencies.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/smf_song-static-dependencies.cmake @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/smf_song-static-dependencies.cmake DESTINATION ${smf_package_dir})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/smf_song-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/smf_song-config.cmake INSTALL_DESTINATION ${smf_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/smf_song-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/smf_song-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/smf_song-config-version.cmake DESTINATION ${smf_package_dir})

# pkg-config: smf_song (the writer, loader and player) and smf_song_writer (the writer and loader
# alone) link whichever kind the linker finds, the shared one where both are installed;
# `pkg-config --static` adds what the static libraries need. smf_song_static and
# smf_song_writer_static name the static libraries themselves, for a static link where the shared
# ones are installed too. The prefix is found from the .pc file's own place, so the files stay
# right under any --prefix given to cmake --install, and in the Debian packages.
set(smf_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# A distribution's files name their prefix plainly (Debian: prefix=/usr), as its tools expect.
option(SMF_RELOCATABLE_PKGCONFIG "pkg-config files find their prefix from their own place" ON)
if(NOT SMF_RELOCATABLE_PKGCONFIG OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(smf_pc_prefix "${CMAKE_INSTALL_PREFIX}")
  foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
      set(smf_pc_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
      set(smf_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
  endforeach()
  set(smf_pc_libdir "${smf_pc_LIBDIR}")
  set(smf_pc_includedir "${smf_pc_INCLUDEDIR}")
else()
  file(RELATIVE_PATH smf_pc_up /smf/${smf_pc_dir} /smf)
  string(REGEX REPLACE "/$" "" smf_pc_up "${smf_pc_up}")
  set(smf_pc_prefix "\${pcfiledir}/${smf_pc_up}")
  set(smf_pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(smf_pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(smf_pc_runtime_libs "")
if(NOT MSVC)
  string(APPEND smf_pc_runtime_libs " -lstdc++")
  if(NOT WIN32)
    string(APPEND smf_pc_runtime_libs " -lm")
  endif()
endif()
find_package(Threads REQUIRED)
set(smf_pc_threads "")
if(CMAKE_THREAD_LIBS_INIT)
  set(smf_pc_threads " ${CMAKE_THREAD_LIBS_INIT}")
endif()
string(STRIP "${smf_pc_runtime_libs}" smf_pc_writer_private)
# The generic files name only our two libraries: where both kinds are installed the linker takes
# the shared ones, and a prefix of shared libraries alone has no libsmf_platform.a. What a static
# link needs besides them (the system libraries, the C++ runtime) is listed apart, in
# Libs.private, as plain -l flags: Requires.private would make every pkg-config call, even one for
# a shared link, need the system libraries' development files. A prefix of static libraries alone
# (the default build) names libsmf_platform too.
if(BUILD_SHARED_LIBS)
  set(smf_pc_platform_private "${smf_pc_system_libs}${smf_pc_runtime_libs}${smf_pc_threads}")
else()
  set(smf_pc_platform_private "-lsmf_platform${smf_pc_system_libs}${smf_pc_runtime_libs}${smf_pc_threads}")
endif()
string(STRIP "${smf_pc_platform_private}" smf_pc_platform_private)
set(smf_pc_platform_static "\${libdir}/libsmf_platform.a${smf_pc_system_libs}${smf_pc_runtime_libs}${smf_pc_threads}")

function(smf_pc_file name description libs)
  set(smf_pc_name ${name})
  set(smf_pc_description "${description}")
  set(smf_pc_libs "${libs}")
  set(smf_pc_libs_private "${ARGN}")
  if(smf_pc_libs_private)
    set(smf_pc_libs_private "\nLibs.private: ${smf_pc_libs_private}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/smf_song.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${smf_pc_dir})
endfunction()
smf_pc_file(smf_song "the song writer, the loader and the real-time player"
  "-L\${libdir} -lsmf_player -lsmf_writer" "${smf_pc_platform_private}")
smf_pc_file(smf_song_writer "the song writer and the loader alone"
  "-L\${libdir} -lsmf_writer" "${smf_pc_writer_private}")
if(NOT BUILD_SHARED_LIBS)
  smf_pc_file(smf_song_static "the song writer, the loader and the real-time player, linked statically"
    "\${libdir}/libsmf_player.a \${libdir}/libsmf_writer.a ${smf_pc_platform_static}")
  smf_pc_file(smf_song_writer_static "the song writer and the loader alone, linked statically"
    "\${libdir}/libsmf_writer.a${smf_pc_runtime_libs}")
endif()
