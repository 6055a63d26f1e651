# One static library per src/ folder; every .cpp below the folder belongs to it, except main.cpp.
function(zr_library name folder)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.ui)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$|\\.h$|\\.ui$")
  set(_cpp ${_srcs})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    # A folder whose code has not been written yet still takes part in the layering.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/src/${folder})
  # Most of an object's time goes on parsing the Qt and Firebird headers: sources compiled in batches
  # (zr_unity_batches) parse them once. Sources that must compile alone are listed in src/CMakeLists.txt.
  zr_unity_batches(${name} ${CMAKE_SOURCE_DIR}/src)
endfunction()

# Compiles a target's sources sixteen to an object. Each batch includes its sources by their path below
# `base` (a folder on the target's include path), so that an object and the file names it records are the
# same in every clone and the compiler cache serves them to all. A source that clashes with its
# neighbours is marked SKIP_UNITY_BUILD_INCLUSION and compiles on its own.
# Besides the headers, an object's time goes on the templates of the standard library, Qt and the test
# framework that its sources instantiate alike: two batches of eight took a fifth (test sources) to a
# quarter (library sources) more compiler time than one of sixteen.
function(zr_unity_batches name base)
  set(_size 16)
  if(ARGC GREATER 2)
    set(_size ${ARGV2})
  endif()
  get_target_property(_srcs ${name} SOURCES)
  # A class of one source with a member of its own file-local type would be warned of as if it sat in a
  # header once the source is included into a batch.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  # zr_compile_alone compiles the batched sources one by one; it needs the headers each target generates.
  set_property(GLOBAL APPEND PROPERTY ZR_BATCHED_TARGETS ${name})
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_batches)
  set(_batch "")
  set(_n 0)
  set(_i 0)
  list(APPEND _srcs "") # the empty last item writes the last batch
  foreach(_src IN LISTS _srcs)
    if(NOT _src STREQUAL "")
      get_source_file_property(_skip ${_src} SKIP_UNITY_BUILD_INCLUSION)
      if(_skip OR NOT _src MATCHES "\\.cpp$")
        continue()
      endif()
      file(RELATIVE_PATH _rel ${base} ${_src})
      string(APPEND _batch "#include \"${_rel}\"\n")
      set_source_files_properties(${_src} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR _n "${_n} + 1")
    endif()
    if(_n EQUAL _size OR (_src STREQUAL "" AND _n GREATER 0))
      file(CONFIGURE OUTPUT ${_dir}/batch_${_i}.cpp CONTENT "${_batch}")
      target_sources(${name} PRIVATE ${_dir}/batch_${_i}.cpp)
      math(EXPR _i "${_i} + 1")
      set(_batch "")
      set(_n 0)
    endif()
  endforeach()
endfunction()

# One test binary per library: every .cpp in tests/<folder>/ (recursively).
# Extra arguments: libraries to link. Set ZR_TEST_LABELS before calling to label slow suites,
# ZR_TEST_SHARDS to split a long binary into that many sanitizer entries.
function(zr_test name folder)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  # Most of a test object's time goes on the widget and test framework headers and their templates: its
  # sources compiled in batches parse and instantiate them once. A source that clashes with its
  # neighbours is marked SKIP_UNITY_BUILD_INCLUSION in tests/CMakeLists.txt.
  zr_unity_batches(${name} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE zr_testmain ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  # The sanitizer phase of the test command builds only what it runs.
  add_dependencies(zr_test_binaries ${name})
  set(_env "${ZR_TEST_ENV}")
  if(ZR_SANITIZE)
    # A sanitized process starts slowly: run each binary once instead of once per test. A whole
    # binary runs for minutes, so it gets a limit of its own rather than the per-test default.
    # A binary too long for that runs as shards of its tests, side by side; together they run all.
    if(ZR_TEST_SHARDS GREATER 1)
      set_property(GLOBAL PROPERTY ZR_TEST_SHARDS_${name} ${ZR_TEST_SHARDS})
      math(EXPR _last "${ZR_TEST_SHARDS} - 1")
      foreach(_i RANGE ${_last})
        add_test(NAME ${name}_shard${_i} COMMAND ${name})
        set_tests_properties(${name}_shard${_i} PROPERTIES
          ENVIRONMENT "${_env};GTEST_TOTAL_SHARDS=${ZR_TEST_SHARDS};GTEST_SHARD_INDEX=${_i}"
          LABELS "${folder};${ZR_TEST_LABELS}" TIMEOUT 1800)
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" LABELS "${folder};${ZR_TEST_LABELS}"
                                              TIMEOUT 1800)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
    # Environment and labels are set on the discovered tests afterwards: passed through PROPERTIES,
    # a list value arrives split, its first item as the value and the others as property names.
    set(_envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${_envfile} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES "
                           "ENVIRONMENT \"${_env}\" LABELS \"${folder};${ZR_TEST_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_envfile})
  endif()
endfunction()

# The sanitizer tree's entry (or shards) of test binary `name` leave out the tests of gtest filter
# `filter` (a negative filter, "-A.*:B.*").
function(zr_sanitizer_filter name filter)
  get_property(_shards GLOBAL PROPERTY ZR_TEST_SHARDS_${name})
  if(_shards)
    math(EXPR _last "${_shards} - 1")
    foreach(_i RANGE ${_last})
      set_property(TEST ${name}_shard${_i} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${filter}")
    endforeach()
  else()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=${filter}")
  endif()
endfunction()
