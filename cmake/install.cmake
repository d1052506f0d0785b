# What `cmake --install` puts in place on Linux: the program, its entry in
# the application menu and its icon in the hicolor sizes of desktop/icons.
# The web pages are built into the program; the start-at-login entry is
# written by the program itself when the user asks for it.
include(GNUInstallDirs)
if(TARGET peloryn AND NOT WIN32)
  set(app_id com.peloryn.desktop)
  set(icons ${PROJECT_SOURCE_DIR}/desktop/icons)
  set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(TARGETS peloryn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/${app_id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${icons}/32x32.png DESTINATION ${hicolor}/32x32/apps RENAME ${app_id}.png)
  install(FILES ${icons}/128x128.png DESTINATION ${hicolor}/128x128/apps RENAME ${app_id}.png)
  install(FILES ${icons}/128x128@2x.png DESTINATION ${hicolor}/256x256/apps RENAME ${app_id}.png)
  install(FILES ${icons}/icon.svg DESTINATION ${hicolor}/scalable/apps RENAME ${app_id}.svg)
elseif(TARGET peloryn)
  install(TARGETS peloryn RUNTIME DESTINATION .)
endif()
