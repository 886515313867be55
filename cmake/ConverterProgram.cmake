include(GNUInstallDirs)

# A windowed converter from the folder it is called in: NAME.png, NAME.desktop,
# main.cpp and SETUP_SOURCE. The program's texts, routine and icon go into the
# library NAME_setup, apart from main and from the window system, so that the
# tests can start the program too, on a window system with test hooks.
function(add_converter_program name setup_source routine_library)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  add_library(${name}_setup STATIC ${setup_source})
  target_include_directories(${name}_setup PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_setup PUBLIC shell_form ${routine_library} Qt6::Core)
  qt_add_resources(${name}_setup ${name}_icon PREFIX /icons FILES ${name}.png)

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_setup shell_form platform)

  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${name}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endfunction()
