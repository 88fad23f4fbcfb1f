# Installs the build into a scratch prefix and checks that the program, its solver library, the
# desktop entry and the icon arrive, and that the installed program finds its library.
#   cmake -DBUILD=... -DPREFIX=... -DLIBDIR=... -DDATADIR=... -DGUI=ON|OFF -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected bin/effscope ${LIBDIR}/libeffsolve.so)
if(GUI)
  list(APPEND expected ${DATADIR}/applications/effscope.desktop
                       ${DATADIR}/icons/hicolor/scalable/apps/effscope.svg)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/effscope" --help RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed effscope does not run: ${result}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
