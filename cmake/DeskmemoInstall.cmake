# SPDX-License-Identifier: MIT
# Install rules: the programs into bin, the shared libraries they load into a private library
# folder (lib/<arch>/deskmemo: they keep no stable ABI for other programs), desktop integration
# files into share. Included once every folder was read, so it sees every target.
include(GNUInstallDirs)

set(DM_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/deskmemo)

# Programs find the private libraries relative to their own location, so an installed tree works
# wherever it was unpacked (a scratch root, a relocated prefix); libraries find each other beside
# themselves.
file(RELATIVE_PATH dm_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/deskmemo)
set(DM_PROGRAM_RPATH "$ORIGIN/${dm_bin_to_lib}")

# Every program and shared library a person runs or a program loads; targets that a
# configuration does not build (GUI off, later modules) are skipped.
set(DM_INSTALL_PROGRAMS deskmemo memotool pocketmemo todayhost deskmemo-updater deskmemo-dirserver deskmemo-sync)
set(DM_INSTALL_LIBRARIES prompter netcomp updatesvc calendarlib supportlib supportui memoutil todaymemo filterhost
  vlimgman radozade syncprov devsync)

# dm_install_each(KIND DESTINATION RPATH TARGET...): installs each target that exists.
function(dm_install_each kind destination rpath)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
      install(TARGETS ${target} ${kind} DESTINATION ${destination})
    endif()
  endforeach()
endfunction()
dm_install_each(RUNTIME ${CMAKE_INSTALL_BINDIR} "${DM_PROGRAM_RPATH}" ${DM_INSTALL_PROGRAMS})
dm_install_each(LIBRARY ${DM_INSTALL_PRIVATE_LIBDIR} "$ORIGIN" ${DM_INSTALL_LIBRARIES})

# todayhost looks for the Today item it loads, deskmemo-sync for the providers it registers, by
# name in the private folder when installed.
foreach(program todayhost deskmemo-sync)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE DM_INSTALLED_LIBDIR="${dm_bin_to_lib}")
  endif()
endforeach()

set(dm_data ${PROJECT_SOURCE_DIR}/data)
set(DM_APP_ID org.deskmemo.deskmemo)

if(TARGET deskmemo)
  install(FILES ${dm_data}/${DM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${dm_data}/${DM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${dm_data}/icons/deskmemo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${dm_data}/icons/${size}/deskmemo.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # The user guide "도움말" opens (share/doc/deskmemo/guide beside the program's prefix).
  install(FILES ${PROJECT_SOURCE_DIR}/docs/guide/index.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/deskmemo/guide)
endif()
if(TARGET memotool)
  install(FILES ${dm_data}/completion/memotool.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME memotool)
endif()

# Man pages: each program's --help text, with the description and sections of data/man/*.h2m.
find_program(DM_HELP2MAN help2man)
if(NOT DM_HELP2MAN)
  message(WARNING "help2man not found: no man pages (scripts/deps.sh installs it)")
  return()
endif()
foreach(program deskmemo memotool todayhost pocketmemo deskmemo-updater deskmemo-dirserver deskmemo-sync)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
            ${DM_HELP2MAN} --no-info --section=1
            --version-string=${PROJECT_VERSION}
            --include=${dm_data}/man/${program}.h2m --output=${page} $<TARGET_FILE:${program}>
    DEPENDS ${program} ${dm_data}/man/${program}.h2m
    COMMENT "Man page for ${program}")
  add_custom_target(${program}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
