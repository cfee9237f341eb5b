# norvelta_add_test(NAME SOURCES files... LIBS libs... [DEPENDS targets...])
# Registers a QtTest executable with CTest, offscreen, with the test data path. LIBS
# names the test support: norvelta_testes_core without windows, norvelta_testes with.
# DEPENDS names programs the test runs, so that they are built before it.
function(norvelta_add_test NAME)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${NAME} ${T_SOURCES})
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${NAME} PRIVATE norvelta_opcoes Qt6::Test ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${NAME} ${T_DEPENDS})
  endif()
  add_test(NAME ${NAME} COMMAND ${NAME})
  foreach(_f ${T_SOURCES})
    get_filename_component(_f ${_f} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY NORVELTA_FONTES_TESTES ${_f})
  endforeach()
  _norvelta_ambiente_teste(${NAME} _ambiente)
  set_tests_properties(${NAME} PROPERTIES TIMEOUT 600 ENVIRONMENT "${_ambiente}")
endfunction()

# _norvelta_ambiente_teste(NAME OUT)
# The environment of one CTest entry: offscreen, the test data and programs, and a
# private runtime directory per entry, so windows that tests register under the
# suite's titles never meet those of another test running at the same time. A UTF-8
# locale whatever the caller's: under a plain C one Qt warns on every program's stderr.
function(_norvelta_ambiente_teste NAME SAIDA)
  string(MD5 _hash ${NAME})
  string(SUBSTRING ${_hash} 0 10 _hash)
  set(_execucao ${CMAKE_BINARY_DIR}/r/${_hash})
  file(MAKE_DIRECTORY ${_execucao})
  file(CHMOD ${_execucao} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(_ambiente "LANG=C.UTF-8;QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${_execucao};NORVELTA_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;NORVELTA_BIN_DIR=${NORVELTA_BIN_DIR};NORVELTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(NORVELTA_SANITIZERS)
    _norvelta_ambiente_sanitizadores(${NAME} _san)
    list(APPEND _ambiente ${_san})
  endif()
  set(${SAIDA} "${_ambiente}" PARENT_SCOPE)
endfunction()

# _norvelta_ambiente_sanitizadores(NAME OUT)
# The sanitizers' run-time options for one CTest entry. The programs a test starts
# inherit them, detached ones too, so every report goes to a file named after the
# entry (sanitizadores/NAME.pid), where scripts/testar-sanitizadores.sh finds it even
# when no test looked at the child's exit. QtTest's own crash handler would hide
# AddressSanitizer's account of a bad access, so it stays off.
function(_norvelta_ambiente_sanitizadores NAME SAIDA)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sanitizadores)
  set(_relatorio ${CMAKE_BINARY_DIR}/sanitizadores/${NAME})
  set(${SAIDA}
    "ASAN_OPTIONS=detect_leaks=1:log_path=${_relatorio}"
    "UBSAN_OPTIONS=print_stacktrace=1:report_error_type=1:log_path=${_relatorio}"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
    "QTEST_DISABLE_CRASH_HANDLER=1"
    PARENT_SCOPE)
endfunction()

# norvelta_run_on_server(TEST...)
# Each test named (as norvelta_add_test(s) named it) runs a second time on the server
# engine, as TEST_servidor: the same program with NORVELTA_MOTOR=servidor, which starts
# its own throwaway PostgreSQL cluster.
function(norvelta_run_on_server)
  foreach(_t ${ARGN})
    if(NOT TARGET ${_t})
      message(FATAL_ERROR "norvelta_run_on_server: no test program ${_t}")
    endif()
    add_test(NAME ${_t}_servidor COMMAND ${_t})
    _norvelta_ambiente_teste(${_t}_servidor _ambiente)
    set_tests_properties(${_t}_servidor PROPERTIES TIMEOUT 600
      ENVIRONMENT "${_ambiente};NORVELTA_MOTOR=servidor")
  endforeach()
endfunction()

# _norvelta_grupo_de(FILE LIBS_OUT DEPENDS_OUT groups...)
# The libraries and dependencies of the source named FILE (without extension) out of
# "LIBS a... [DEPENDS t...] [WHEN prefix LIBS b... [DEPENDS u...]]...": those of the
# first WHEN whose prefix begins the name, otherwise those given before any WHEN.
function(_norvelta_grupo_de NOME SAIDA_LIBS SAIDA_DEPS)
  set(_grupo 0)
  set(_destino "")
  set(_prefixo_0 "")
  foreach(_a ${ARGN})
    if(_a STREQUAL "WHEN")
      math(EXPR _grupo "${_grupo} + 1")
      set(_destino PREFIXO)
    elseif(_a STREQUAL "LIBS" OR _a STREQUAL "DEPENDS")
      set(_destino ${_a})
    elseif(_destino STREQUAL "PREFIXO")
      set(_prefixo_${_grupo} ${_a})
      set(_destino "")
    elseif(_destino STREQUAL "LIBS")
      list(APPEND _libs_${_grupo} ${_a})
    elseif(_destino STREQUAL "DEPENDS")
      list(APPEND _deps_${_grupo} ${_a})
    else()
      message(FATAL_ERROR "unexpected argument '${_a}' (expected LIBS, DEPENDS or WHEN)")
    endif()
  endforeach()
  set(_escolhido 0)
  if(_grupo GREATER 0)
    foreach(_g RANGE 1 ${_grupo})
      if(NOT DEFINED _prefixo_${_g} OR NOT _libs_${_g})
        message(FATAL_ERROR "WHEN needs a file prefix and LIBS")
      endif()
      string(FIND "${NOME}" "${_prefixo_${_g}}" _pos)
      if(_pos EQUAL 0 AND _escolhido EQUAL 0)
        set(_escolhido ${_g})
      endif()
    endforeach()
  endif()
  if(NOT _libs_${_escolhido})
    message(FATAL_ERROR "no LIBS for ${NOME}")
  endif()
  set(${SAIDA_LIBS} ${_libs_${_escolhido}} PARENT_SCOPE)
  set(${SAIDA_DEPS} ${_deps_${_escolhido}} PARENT_SCOPE)
endfunction()

# norvelta_add_tests(PREFIX LIBS libs... [DEPENDS targets...]
#                    [WHEN file_prefix LIBS libs... [DEPENDS targets...]]...)
# One test per test_*.cpp of the current folder, named PREFIX_<file>, linked with the
# libraries of the first WHEN whose prefix begins the file name, or else the first ones:
#   norvelta_add_tests(registry LIBS clientes_lib norvelta_testes
#     WHEN test_dados LIBS clientes_dados norvelta_testes_core)
function(norvelta_add_tests PREFIX)
  file(GLOB _fontes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(_f ${_fontes})
    get_filename_component(_nome ${_f} NAME_WE)
    _norvelta_grupo_de(${_nome} _libs _deps ${ARGN})
    norvelta_add_test(${PREFIX}_${_nome} SOURCES ${_f} LIBS ${_libs} DEPENDS ${_deps})
  endforeach()
endfunction()

# norvelta_add_benchmarks(LIBS libs... [DEPENDS targets...] [WHEN file_prefix LIBS ...]...)
# One program per bench_*.cpp of the current folder, built into bench/ and never run as
# a test; the libraries are chosen as for norvelta_add_tests.
function(norvelta_add_benchmarks)
  file(GLOB _fontes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp)
  foreach(_f ${_fontes})
    get_filename_component(_nome ${_f} NAME_WE)
    _norvelta_grupo_de(${_nome} _libs _deps ${ARGN})
    add_executable(${_nome} ${_f})
    set_target_properties(${_nome} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${_nome} PRIVATE norvelta_opcoes ${_libs})
    if(_deps)
      add_dependencies(${_nome} ${_deps})
    endif()
  endforeach()
endfunction()

# norvelta_check_tests_declared(DIR)
# Fails the configuration when a test_*.cpp under DIR was not declared as a test: it
# would never be built nor run.
function(norvelta_check_tests_declared DIR)
  file(GLOB_RECURSE _todos CONFIGURE_DEPENDS ${DIR}/test_*.cpp)
  get_property(_declarados GLOBAL PROPERTY NORVELTA_FONTES_TESTES)
  foreach(_f ${_todos})
    if(NOT _f IN_LIST _declarados)
      file(RELATIVE_PATH _r ${CMAKE_SOURCE_DIR} ${_f})
      message(FATAL_ERROR "${_r} is not declared as a test: its folder needs a "
                          "CMakeLists.txt with norvelta_add_tests and an add_subdirectory")
    endif()
  endforeach()
endfunction()

# norvelta_add_library(NAME GLOBS patterns... LIBS libs... [EXE program])
# A static library of a folder's windows and routines (every source but main.cpp)
# and, when main.cpp exists and EXE is given, the program built from it.
function(norvelta_add_library NAME)
  cmake_parse_arguments(L "" "EXE" "GLOBS;LIBS" ${ARGN})
  set(_padroes)
  foreach(_g ${L_GLOBS})
    list(APPEND _padroes ${CMAKE_CURRENT_SOURCE_DIR}/${_g})
  endforeach()
  file(GLOB _fontes CONFIGURE_DEPENDS ${_padroes})
  list(FILTER _fontes EXCLUDE REGEX "/main\\.cpp$")
  set(_cpp ${_fontes})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(_cpp)
    add_library(${NAME} STATIC ${_fontes})
    target_include_directories(${NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${NAME} PUBLIC norvelta_opcoes ${L_LIBS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE norvelta_opcoes ${L_LIBS})
  endif()
  if(L_EXE AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    add_executable(${L_EXE} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
    target_link_libraries(${L_EXE} PRIVATE ${NAME})
    # The dynamic loader looks every symbol of every library up in the order of the
    # program's list: Qt, the C++ and the C library first, where nearly all of them are
    # found, instead of after the database, cipher and spreadsheet libraries.
    target_link_options(${L_EXE} PRIVATE "LINKER:--push-state,--no-as-needed"
      "$<TARGET_LINKER_FILE:Qt6::Widgets>" "$<TARGET_LINKER_FILE:Qt6::Gui>"
      "$<TARGET_LINKER_FILE:Qt6::Core>" -lstdc++ -l:libm.so.6 -l:libc.so.6 "LINKER:--pop-state")
    install(TARGETS ${L_EXE} RUNTIME DESTINATION ${NORVELTA_DESTINO_PROGRAMAS})
  endif()
endfunction()

# norvelta_biblioteca_carregada(PREFIX LIB SONAME_OUT PATH_OUT)
# The soname and the real file of the library LIB (as pkg-config names it, e.g. zip) of
# the pkg_check_modules result PREFIX: what a program loads by name with dlopen instead
# of linking it, and where the package that ships it is found.
function(norvelta_biblioteca_carregada PREFIX LIB SAIDA_SONAME SAIDA_ARQUIVO)
  set(_link "${pkgcfg_lib_${PREFIX}_${LIB}}")
  if(NOT _link OR NOT EXISTS "${_link}")
    message(FATAL_ERROR "no library ${LIB} for ${PREFIX}")
  endif()
  file(REAL_PATH "${_link}" _real)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_real}" OUTPUT_VARIABLE _cab RESULT_VARIABLE _rc)
  string(REGEX MATCH "SONAME +([^\n ]+)" _m "${_cab}")
  if(NOT _rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no soname in ${_real}")
  endif()
  set(${SAIDA_SONAME} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${SAIDA_ARQUIVO} ${_real} PARENT_SCOPE)
endfunction()
