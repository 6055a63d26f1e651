# Makes <build>/firebird: the installed engine's files linked in, firebird.conf of our own.
set(ZR_FIREBIRD_ROOT ${CMAKE_BINARY_DIR}/firebird CACHE INTERNAL "")
