# Installs the build into a scratch prefix and checks that the program, its solver library, the
# licence and the example data (without the outputs of an example run), with the windows the
# desktop entry and the icon, and with the manual (DOCS) the manual page and, with the windows,
# the help collection arrive, and that the installed program finds its library.
#   cmake -DBUILD=... -DPREFIX=... -DLIBDIR=... -DDATADIR=... -DMANDIR=... -DGUI=ON|OFF
#         -DDOCS=1|0 -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(docdir ${DATADIR}/doc/effsuite)
set(expected bin/effscope ${LIBDIR}/libeffsolve.so ${docdir}/copyright
             ${docdir}/examples/hospitals.csv ${docdir}/examples/farms/farms2019.csv)
if(GUI)
  list(APPEND expected ${DATADIR}/applications/effscope.desktop
                       ${DATADIR}/icons/hicolor/scalable/apps/effscope.svg)
endif()
if(DOCS)
  list(APPEND expected ${MANDIR}/man1/effscope.1.gz)
  if(GUI)
    list(APPEND expected ${DATADIR}/effsuite/help/effsuite.qhc)
  endif()
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(EXISTS "${PREFIX}/${docdir}/examples/output")
  message(FATAL_ERROR "the results of an example run were installed as example data")
endif()
execute_process(COMMAND "${PREFIX}/bin/effscope" --help RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed effscope does not run: ${result}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
