# Installs the build into a scratch prefix and checks that prodshift and effcompare arrive with
# the solver library, that their desktop entries and icons arrive with the windows, and that the
# installed programs run.
#   cmake -DBUILD=... -DPREFIX=... -DLIBDIR=... -DDATADIR=... -DGUI=ON|OFF -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected bin/prodshift bin/effcompare ${LIBDIR}/libeffsolve.so)
if(GUI)
  foreach(program prodshift effcompare)
    list(APPEND expected ${DATADIR}/applications/${program}.desktop
                         ${DATADIR}/icons/hicolor/scalable/apps/${program}.svg)
  endforeach()
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(program prodshift effcompare)
  execute_process(COMMAND "${PREFIX}/bin/${program}" --help RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed ${program} does not run: ${result}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
