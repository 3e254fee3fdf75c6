# Texts in the program's language. Japanese is the language of the sources: the texts themselves
# are the message ids, so the C and POSIX locales and Japanese need no catalogue. po/<domain>/
# holds a catalogue per other language (en.po), compiled with msgfmt into
# <build>/locale/<language>/LC_MESSAGES/<domain>.mo and installed under the system's locale
# folder. The library looks its texts up in a domain of its own; the programs bind theirs.
# Without gettext (the Windows build) every text stays Japanese.
find_package(Intl QUIET)
find_package(Gettext QUIET)
if(Intl_FOUND AND GETTEXT_MSGFMT_EXECUTABLE AND NOT WIN32)
  set(smf_nls_default ON)
else()
  set(smf_nls_default OFF)
endif()
option(SMF_NLS "Texts in the language the locale asks for (gettext); otherwise Japanese alone" ${smf_nls_default})
if(SMF_NLS AND NOT (Intl_FOUND AND GETTEXT_MSGFMT_EXECUTABLE))
  message(FATAL_ERROR "smf_song: SMF_NLS needs libintl (libc on GNU systems) and msgfmt (Debian: gettext)")
endif()
set(SMF_LIBRARY_TEXT_DOMAIN smf_song)
set(SMF_PROGRAM_TEXT_DOMAIN smfplay)
set(smf_languages en)

# Compiles target's texts for lookup in domain.
function(smf_use_translations target domain)
  if(NOT SMF_NLS)
    return()
  endif()
  # Relative to the installed library or program first, so that a prefix given only at install
  # time (cmake --install --prefix) finds its catalogues too.
  file(RELATIVE_PATH from_lib ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
  file(RELATIVE_PATH from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
  list(GET smf_languages 0 probe_language)
  target_compile_definitions(${target} PRIVATE SMF_HAVE_GETTEXT SMF_TEXT_DOMAIN="${domain}"
    SMF_LOCALE_DIR="${CMAKE_INSTALL_FULL_LOCALEDIR}" SMF_LOCALE_FROM_LIB="${from_lib}"
    SMF_LOCALE_FROM_BIN="${from_bin}" SMF_CATALOGUE_PROBE="${probe_language}/LC_MESSAGES/${domain}.mo")
  if(CMAKE_DL_LIBS)
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  if(Intl_INCLUDE_DIRS)
    target_include_directories(${target} PRIVATE ${Intl_INCLUDE_DIRS})
  endif()
  if(Intl_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${Intl_LIBRARIES})
  endif()
endfunction()

# Builds the catalogues of domain (po/<domain>/<language>.po) with the build, and installs them
# when install is true.
function(smf_catalogues domain install)
  if(NOT SMF_NLS)
    return()
  endif()
  set(outputs "")
  foreach(language IN LISTS smf_languages)
    set(po ${PROJECT_SOURCE_DIR}/po/${domain}/${language}.po)
    set(dir ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
    add_custom_command(OUTPUT ${dir}/${domain}.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${GETTEXT_MSGFMT_EXECUTABLE} --check -o ${dir}/${domain}.mo ${po}
      DEPENDS ${po}
      COMMENT "Message catalogue ${language}/${domain}.mo")
    list(APPEND outputs ${dir}/${domain}.mo)
    if(install)
      install(FILES ${dir}/${domain}.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
    endif()
  endforeach()
  add_custom_target(smf_catalogue_${domain} ALL DEPENDS ${outputs})
endfunction()
