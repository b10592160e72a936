# The include rule of the layers, checked on the sources themselves: a file of src/<part>/<folder>
# includes from <part>/<folder> and from the folders <folder> names below it, nothing else. The
# per-folder include trees of Layers.cmake cannot see that alone: a library's tree holds every
# library it links, and those hold what they link, so a folder could include from a folder two
# steps down that it never named. A core folder includes nothing of the desktop program; a folder
# of the program may include any folder of the core.
#
# Used twice: at configure time by vantrel_layer, and at build time as a script
#   cmake -DPART=<part> -DNAME=<folder> -DDIR=<source folder> -DALLOWED=<a|b|c> -DSTAMP=<file>
#         -P LayerIncludes.cmake
# which the folder's library runs before it compiles, whenever one of its files changes.

# Fails with every undeclared include of the folder `dir` (`part`/`name`, `allowed` the folders
# it names below it).
function(vantrel_check_layer_includes part name dir allowed)
  file(GLOB_RECURSE files ${dir}/*.cpp ${dir}/*.h)
  set(faults "")
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](core|app)/")
    foreach(line ${lines})
      if(NOT line MATCHES "[<\"](core|app)/([A-Za-z0-9_]+)/")
        continue()  # core/version.h, the one header outside the folders
      endif()
      set(from ${CMAKE_MATCH_1})
      set(folder ${CMAKE_MATCH_2})
      list(FIND allowed ${folder} named)
      if(from STREQUAL part)
        if(folder STREQUAL name OR named GREATER -1)
          continue()
        endif()
        set(why "${part}/${name} does not name ${folder} below it")
      elseif(part STREQUAL "core")
        set(why "the core includes nothing of the desktop program")
      else()
        continue()
      endif()
      get_filename_component(root ${dir}/../../.. ABSOLUTE)
      file(RELATIVE_PATH shown ${root} ${file})
      string(STRIP "${line}" line)
      string(APPEND faults "\n  ${shown}: ${line} (${why})")
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "Includes across the layers that src/${part}/CMakeLists.txt does not declare:${faults}\n"
                        "Include from a folder listed in BELOW, or declare the dependency there (it must point down).")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED PART)
  string(REPLACE "|" ";" allowed "${ALLOWED}")
  vantrel_check_layer_includes(${PART} ${NAME} ${DIR} "${allowed}")
  file(TOUCH ${STAMP})
endif()
