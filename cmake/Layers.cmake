# One static library per source folder, so that the build itself keeps the layers: a folder's
# library compiles against an include tree of its own in the build folder,
# layers/<folder>/<part>/<folder> (a link to the source folder), and against the trees of the
# libraries it links below it, nothing else. An #include that runs upward, or sideways to a folder
# not named, does not compile. Since a tree also holds what the linked libraries link, the
# includes themselves are checked as well (LayerIncludes.cmake): at configure time, and before the
# library compiles whenever one of its files changed, so an include of a folder not named fails
# the build even where the tree would let it through.
#
#   vantrel_layer(<part> <folder> [BELOW <folder>...])
#
# builds the library vantrel_<part>_<folder> from <folder>'s sources (globbed: a new file is picked
# up by re-running cmake) and links it to vantrel_<part>_<below> for every folder named. Call it
# from the bottom up; the libraries made are collected in VANTREL_<PART>_LAYERS of the caller.
include(LayerIncludes)

function(vantrel_layer part name)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "BELOW")
  set(tree ${CMAKE_CURRENT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${tree}/${part})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${name} ${tree}/${part}/${name} SYMBOLIC)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.qrc)
  set(target vantrel_${part}_${name})
  add_library(${target} STATIC ${sources})
  vantrel_simd_sources(${sources})
  vantrel_warnings(${target})
  target_include_directories(${target} PUBLIC ${tree})
  foreach(below ${ARG_BELOW})
    if(NOT TARGET vantrel_${part}_${below})
      message(FATAL_ERROR "${part}/${name} names ${below} below it, which has no library yet")
    endif()
    target_link_libraries(${target} PUBLIC vantrel_${part}_${below})
  endforeach()
  vantrel_check_layer_includes(${part} ${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name} "${ARG_BELOW}")
  set(stamp ${tree}/includes.checked)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerIncludes.cmake)
  string(REPLACE ";" "|" allowed "${ARG_BELOW}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPART=${part} -DNAME=${name} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/${name}
            "-DALLOWED=${allowed}" -DSTAMP=${stamp} -P ${script}
    DEPENDS ${sources} ${script}
    COMMENT "Checking the includes of src/${part}/${name} against its layer"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
  string(TOUPPER ${part} PART)
  set(VANTREL_${PART}_LAYERS ${VANTREL_${PART}_LAYERS} ${target} PARENT_SCOPE)
endfunction()

# A folder without a library of its own would go unbuilt: say so at configure time.
function(vantrel_layers_cover_every_folder part)
  file(GLOB folders LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${folders})
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND NOT TARGET vantrel_${part}_${name})
      message(FATAL_ERROR "src/${part}/${name} has no library: add a vantrel_layer line")
    endif()
  endforeach()
endfunction()
