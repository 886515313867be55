include(GNUInstallDirs)

# A windowed converter from the folder it is called in: NAME.png and the other
# sizes in icons/ (NAME.ico on Windows), NAME.desktop, NAME-mime.xml (its file
# type for the desktop), main.cpp and SETUP_SOURCE. The program's texts,
# routine and icon go into the library NAME_setup, apart from main and from
# the window system, so that the tests can start the program too, on a window
# system with test hooks.
function(add_converter_program name setup_source routine_library purpose)
  add_library(${name}_setup STATIC ${setup_source})
  target_link_libraries(${name}_setup PUBLIC shell_form ${routine_library})

  if(CONTOURFLIP_WINDOW_SYSTEM STREQUAL "win32")
    # Icon, manifest and version as resources, built into the program and,
    # for the tests, into ${name}_resources.
    string(TOUPPER ${name} ICON_NAME)
    set(ICON_FILE ${CMAKE_CURRENT_SOURCE_DIR}/${name}.ico)
    set(MANIFEST_FILE ${PROJECT_SOURCE_DIR}/cmake/ConverterProgram.manifest)
    string(SUBSTRING ${name} 0 1 first)
    string(SUBSTRING ${name} 1 -1 rest)
    string(TOUPPER ${first} first)
    set(PROGRAM_TITLE ${first}${rest})
    set(PROGRAM_PURPOSE "${purpose}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/ConverterProgram.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc APPEND PROPERTY OBJECT_DEPENDS ${ICON_FILE}
                 ${MANIFEST_FILE})
    add_library(${name}_resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)

    add_executable(${name} WIN32 main.cpp $<TARGET_OBJECTS:${name}_resources>)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${PROGRAM_TITLE})
    install(TARGETS ${name} RUNTIME DESTINATION .)
  else()
    find_package(Qt6 REQUIRED COMPONENTS Core)
    target_link_libraries(${name}_setup PUBLIC Qt6::Core)
    qt_add_resources(${name}_setup ${name}_icon PREFIX /icons FILES ${name}.png)
    add_executable(${name} main.cpp)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${name}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # Desktops pick the size nearest to what they draw, from 16 to 256, and
    # scale the drawing where none is near.
    set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
    install(FILES ${name}.png DESTINATION ${icons}/64x64/apps)
    foreach(size 16 24 32 48 128 256)
      install(FILES icons/${name}-${size}.png DESTINATION ${icons}/${size}x${size}/apps RENAME ${name}.png)
    endforeach()
    install(FILES icons/${name}.svg DESTINATION ${icons}/scalable/apps)
    install(FILES ${name}-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${name}.xml)
    # Desktops read the database built from the packages folder, not the
    # packages themselves; a staged install (DESTDIR) leaves that to the
    # package's own scripts.
    install(CODE "
      set(mime_folder \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
      find_program(update_mime_database update-mime-database)
      if(DEFINED ENV{DESTDIR} AND NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
        # the package's scripts update it where it is installed
      elseif(update_mime_database)
        execute_process(COMMAND \${update_mime_database} \${mime_folder} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
        if(failed)
          message(WARNING \"update-mime-database \${mime_folder} failed\")
        endif()
      else()
        message(STATUS \"No update-mime-database: run it on \${mime_folder} for the file types to show\")
      endif()")
  endif()
  target_link_libraries(${name} PRIVATE ${name}_setup shell_form platform)
endfunction()
