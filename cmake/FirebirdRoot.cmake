# Makes <build>/firebird: the installed engine's files linked in, firebird.conf of our own.
# SuperClassic lets several embedded processes (the program, a second copy of it, isql-fb, gbak) share
# one database file; without Loopback a plain path never goes to a server behind the program's back.
set(ZR_FIREBIRD_ROOT ${CMAKE_BINARY_DIR}/firebird CACHE INTERNAL "")

find_path(ZR_FIREBIRD_ENGINE_DIR plugins/libEngine12.so
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird
  NO_DEFAULT_PATH REQUIRED)

file(MAKE_DIRECTORY ${ZR_FIREBIRD_ROOT} ${ZR_FIREBIRD_ROOT}/lock)
foreach(_entry UDF firebird.msg fbtrace.conf databases.conf intl/fbintl.conf)
  if(EXISTS ${ZR_FIREBIRD_ENGINE_DIR}/${_entry})
    get_filename_component(_dir ${ZR_FIREBIRD_ROOT}/${_entry} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(CREATE_LINK ${ZR_FIREBIRD_ENGINE_DIR}/${_entry} ${ZR_FIREBIRD_ROOT}/${_entry} SYMBOLIC)
  endif()
endforeach()
# plugins is a folder of our own: the installed plug-ins linked in one by one, and udr/ where the
# build installs the project's UDR module (src/udr). The engine takes its plug-ins from its fixed
# folder but its plugins.conf from this root: ours points the UDR engine at this root's udr/.
# Links an older build made to the installed folder and file are removed first, so nothing is ever
# written into the installed engine's folders.
foreach(_entry plugins plugins.conf)
  if(IS_SYMLINK ${ZR_FIREBIRD_ROOT}/${_entry})
    file(REMOVE ${ZR_FIREBIRD_ROOT}/${_entry})
  endif()
endforeach()
file(MAKE_DIRECTORY ${ZR_FIREBIRD_ROOT}/plugins/udr)
file(GLOB _plugins RELATIVE ${ZR_FIREBIRD_ENGINE_DIR}/plugins ${ZR_FIREBIRD_ENGINE_DIR}/plugins/*
     ${ZR_FIREBIRD_ENGINE_DIR}/plugins/udr/*)
foreach(_entry ${_plugins})
  if(NOT _entry STREQUAL "udr")
    file(CREATE_LINK ${ZR_FIREBIRD_ENGINE_DIR}/plugins/${_entry} ${ZR_FIREBIRD_ROOT}/plugins/${_entry} SYMBOLIC)
  endif()
endforeach()
file(CONFIGURE OUTPUT ${ZR_FIREBIRD_ROOT}/plugins.conf CONTENT [[
# Plug-ins of the program's Firebird root (made by the build).
Plugin = UDR {
	Module = $(dir_plugins)/udr_engine
	Config = UDR_config
}
Config = UDR_config {
	path = $(root)/plugins/udr
}
]])
# The engine files its character-set module under the real path it loaded; behind a symbolic link
# every later look-up misses and "CHARACTER SET ... is not defined" follows. A hard link (or copy) holds.
file(CREATE_LINK ${ZR_FIREBIRD_ENGINE_DIR}/intl/libfbintl.so ${ZR_FIREBIRD_ROOT}/intl/libfbintl.so COPY_ON_ERROR)
file(CONFIGURE OUTPUT ${ZR_FIREBIRD_ROOT}/firebird.conf CONTENT [[
# Firebird root of the program (made by the build).
ServerMode = SuperClassic
Providers = Remote,Engine12
]])
