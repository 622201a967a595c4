# The source roots, for white-box code (tests, fuzz targets, benchmarks) that
# may include a folder's internal headers.
set(HV_SOURCE_ROOTS ${CMAKE_SOURCE_DIR}/vms-libs ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/standins)

# hv_library(<name> ALIAS <ns::name> [DEPS ...] [PRIVATE_DEPS ...])
# One folder, one static library: every .cpp of the folder. Includes read
# "<folder>/<header>.h" ("util/msgq.h").
# What other targets see is the folder's face: its plain headers, linked one by
# one into <build>/hv_faces/<name>/<folder>/. Headers in <folder>/internal/ are
# not on it: only the folder's own sources (and the tests, fuzz targets and
# benchmarks, which see the source roots) reach them. The folder's own sources
# see the whole folder through <build>/hv_faces/<name>-private/<folder>, a link
# to the source folder, and other folders only through the faces of what they link.
function(hv_library name)
  cmake_parse_arguments(A "" "ALIAS" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # The folder as includes name it: its path below a source root
  # ("devicerequests/schema"), or its own name outside them.
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(_root ${HV_SOURCE_ROOTS})
    file(RELATIVE_PATH _rel ${_root} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT _rel MATCHES "^\\.\\.")
      set(_folder ${_rel})
    endif()
  endforeach()
  get_filename_component(_parent ${_folder} DIRECTORY)
  set(_face ${CMAKE_BINARY_DIR}/hv_faces/${name})
  set(_private ${CMAKE_BINARY_DIR}/hv_faces/${name}-private)
  file(REMOVE_RECURSE ${_face} ${_private})
  file(MAKE_DIRECTORY ${_face}/${_folder} ${_private}/${_parent})
  foreach(_h ${_headers})
    get_filename_component(_n ${_h} NAME)
    file(CREATE_LINK ${_h} ${_face}/${_folder}/${_n} SYMBOLIC)
  endforeach()
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_private}/${_folder} SYMBOLIC)
  if(NOT _srcs)
    # A folder with headers only (or none yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_face})
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
  else()
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${_face} PRIVATE ${_private})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE hv_warnings ${A_PRIVATE_DEPS})
  endif()
  if(A_ALIAS)
    add_library(${A_ALIAS} ALIAS ${name})
  endif()
endfunction()
