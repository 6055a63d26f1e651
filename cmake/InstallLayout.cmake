# The installed layout, the one place it is written down. `cmake --install build --prefix DIR` makes it;
# tools/run.sh installs into the demo folder and the end-to-end tests install into folders of their own.
#
#   DIR/program/    the program and its tools (the program folder: AppInfo.ini beside the program), and
#                   the library the program loads from beside it (src/icu_lookup)
#   DIR/firebird/   the program's engine root, the file-operation module in plugins/udr
#   DIR/init/       the analysis dump's table and index scripts
#   DIR/sql/        the update steps' script files, one folder per version (CP932)
#
# The program folder's parent is the installation folder, whose "firebird", "init" and "sql" the program
# reads. Components: program, engine, scripts, settings; the test hosts (component testhosts) go beside
# the program only when asked for by name.
set(ZR_INSTALL_PROGRAM_DIR program)
if(NOT TARGET zarumi_rendo)
  return()
endif()

install(TARGETS zarumi_rendo RUNTIME DESTINATION ${ZR_INSTALL_PROGRAM_DIR} COMPONENT program)
# The short cut for the engine's search of the Unicode library (src/icu_lookup) goes beside the program,
# which finds it there (and hands it to the gbak and isql-fb it starts) wherever the installation is.
install(TARGETS zr_icu_lookup LIBRARY DESTINATION ${ZR_INSTALL_PROGRAM_DIR} COMPONENT program)
foreach(_exe zarumi_rendo zarumi_test_caller zarumi_print_preview zarumi_test_form_host zarumi_test_control_host)
  if(TARGET ${_exe})
    set_target_properties(${_exe} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()
foreach(_tool zarumi_test_caller zarumi_print_preview)
  if(TARGET ${_tool})
    install(TARGETS ${_tool} RUNTIME DESTINATION ${ZR_INSTALL_PROGRAM_DIR} COMPONENT program)
  endif()
endforeach()

# The engine root as the build made it: links to the installed engine's files, our own firebird.conf and
# plugins.conf, the file-operation module. The lock folder is the running engines' and the module's
# configuration names one data root's folders (the demo builder and the test services write it).
install(DIRECTORY ${ZR_FIREBIRD_ROOT}/ DESTINATION firebird USE_SOURCE_PERMISSIONS COMPONENT engine
        PATTERN lock EXCLUDE
        PATTERN zarumi_fileops.conf EXCLUDE
        PATTERN *.new EXCLUDE)

install(DIRECTORY ${CMAKE_BINARY_DIR}/init/ DESTINATION init COMPONENT scripts)
install(DIRECTORY ${CMAKE_BINARY_DIR}/sql/ DESTINATION sql COMPONENT scripts)

# The program's settings file (src/app/AppInfo.ini, CP932 once installed), where none is there yet: an
# installation's own (the demo builder's, say) is kept.
set(_appinfo ${CMAKE_BINARY_DIR}/settings/AppInfo.ini)
add_custom_command(OUTPUT ${_appinfo}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/settings
                   COMMAND iconv -f UTF-8 -t CP932 -o ${_appinfo} ${CMAKE_SOURCE_DIR}/src/app/AppInfo.ini
                   DEPENDS ${CMAKE_SOURCE_DIR}/src/app/AppInfo.ini VERBATIM)
add_custom_target(zr_settings_templates ALL DEPENDS ${_appinfo})
add_dependencies(zarumi_rendo zr_settings_templates)
install(CODE "set(ZR_APPINFO_TEMPLATE \"${_appinfo}\")
  set(ZR_PROGRAM_FOLDER \"${ZR_INSTALL_PROGRAM_DIR}\")" COMPONENT settings)
install(CODE [[
  set(_dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZR_PROGRAM_FOLDER}")
  if(NOT EXISTS "${_dest}/AppInfo.ini")
    file(INSTALL "${ZR_APPINFO_TEMPLATE}" DESTINATION "${_dest}")
  endif()
]] COMPONENT settings)

if(TARGET zarumi_test_form_host)
  install(TARGETS zarumi_test_form_host zarumi_test_control_host
          RUNTIME DESTINATION ${ZR_INSTALL_PROGRAM_DIR} COMPONENT testhosts EXCLUDE_FROM_ALL)
endif()
