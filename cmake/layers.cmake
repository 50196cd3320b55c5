# The walls between the libraries, included from the top CMakeLists.txt.
# Each library's headers are found only through an include root of its own
# under <build>/layers/, which the library hands on to the libraries that
# link it: `#include "jobs/x.h"` builds where the library of jobs/x.h is
# linked and fails everywhere else (tests/layers/ checks that it does).

# The include root of `target`: a link to the sources' folder `folder`
# (a layer, `base`, or a part of one, `engine/process`) at the same place
# under <build>/layers/<folder with _ for />/. A part's root holds only that
# part: engine/process/ is reached through vt_process, engine/net/ through
# vt_net.
function(vt_layer_headers target folder)
  string(REPLACE "/" "_" name ${folder})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  if(NOT IS_SYMLINK ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  vt_layer_root(${target} ${root})
endfunction()

# The include root `name` of `target` with exactly the headers listed (paths
# from the sources' root, `jobs/run/download.h`), a link each: for a layer
# whose libraries share its folders (jobs/).
function(vt_layer_header_files target name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  # A header that left the list leaves the root too (a build folder made
  # before would hand it out still).
  file(GLOB_RECURSE present RELATIVE ${root} ${root}/*)
  foreach(header IN LISTS present)
    if(NOT header IN_LIST ARGN)
      file(REMOVE ${root}/${header})
    endif()
  endforeach()
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${header}, a header of ${target}, does not exist: take it out of its list")
    endif()
    if(NOT IS_SYMLINK ${root}/${header})
      get_filename_component(parent ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
    endif()
  endforeach()
  vt_layer_root(${target} ${root})
endfunction()

function(vt_layer_root target root)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Every header under `folder` belongs to exactly one of the lists named (the
# variables holding the header lists of that folder's libraries): a new
# header that nobody hands out would be found by no one.
function(vt_layer_headers_complete folder)
  file(GLOB_RECURSE present CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  set(listed "")
  foreach(list_name IN LISTS ARGN)
    foreach(header IN LISTS ${list_name})
      if(header IN_LIST listed)
        message(FATAL_ERROR "${header} is in two header lists of ${folder}/ (${list_name} is one)")
      endif()
      list(APPEND listed ${header})
    endforeach()
  endforeach()
  foreach(header IN LISTS present)
    if(NOT header IN_LIST listed)
      message(FATAL_ERROR "${header} belongs to no library: add it to one of ${ARGN} (CMakeLists.txt)")
    endif()
  endforeach()
endfunction()
