# The include rule of the layers (cmake/LayerIncludes.cmake) on a small tree of its own: what a
# folder may include passes, an include of a folder it does not name fails the build with the
# file and the line.
#   cmake -DSCRIPT=<cmake/LayerIncludes.cmake> -DWORK=<scratch folder> -P layer_includes_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(src ${WORK}/src)
file(WRITE ${src}/core/effects/panel.h "#pragma once\n#include \"core/util/text.h\"\n")
file(WRITE ${src}/core/shell/good.cpp "#include \"core/shell/good.h\"\n#include \"core/store/edit_store.h\"\n#include \"core/version.h\"\n#include <vector>\n")
file(WRITE ${src}/core/shell/bad.cpp "// #include \"core/effects/in_a_comment.h\" is no include\n  #  include \"core/effects/panel.h\"\n")
file(WRITE ${src}/core/image/qt.cpp "#include <app/view/image_view.h>\n")
file(WRITE ${src}/app/editing/panel.cpp "#include \"app/view/image_view.h\"\n#include \"core/effects/panel.h\"\n")
file(WRITE ${src}/app/view/bad.h "#include \"app/editing/panel.h\"\n")

function(expect_check part name allowed want_fault)
  file(REMOVE ${WORK}/${part}_${name}.stamp)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DPART=${part} -DNAME=${name} -DDIR=${src}/${part}/${name} "-DALLOWED=${allowed}"
            -DSTAMP=${WORK}/${part}_${name}.stamp -P ${SCRIPT}
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  if(want_fault STREQUAL "")
    if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${part}_${name}.stamp)
      message(FATAL_ERROR "${part}/${name} (below: ${allowed}) should pass:\n${err}")
    endif()
  else()
    if(rc EQUAL 0 OR EXISTS ${WORK}/${part}_${name}.stamp)
      message(FATAL_ERROR "${part}/${name} (below: ${allowed}) should fail")
    endif()
    string(FIND "${err}" "${want_fault}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${part}/${name}: expected \"${want_fault}\" in:\n${err}")
    endif()
  endif()
endfunction()

expect_check(core effects "util" "")
# store may name effects; shell names store, not effects: including store's header is fine, an
# include of effects of its own is not, even though store's library would bring effects' headers.
file(REMOVE ${src}/core/shell/bad.cpp)
expect_check(core shell "io|store|util" "")
file(WRITE ${src}/core/shell/bad.cpp "// #include \"core/effects/in_a_comment.h\" is no include\n  #  include \"core/effects/panel.h\"\n")
expect_check(core shell "io|store|util" "src/core/shell/bad.cpp: #  include \"core/effects/panel.h\" (core/shell does not name effects below it)")
expect_check(core shell "effects|io|store|util" "")
expect_check(core image "util" "src/core/image/qt.cpp: #include <app/view/image_view.h> (the core includes nothing of the desktop program)")
expect_check(app editing "view" "")
expect_check(app editing "" "(app/editing does not name view below it)")
expect_check(app view "adapters" "src/app/view/bad.h: #include \"app/editing/panel.h\" (app/view does not name editing below it)")
file(REMOVE_RECURSE ${WORK})
