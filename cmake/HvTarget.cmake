# hv_library(<name> ALIAS <ns::name> [DEPS ...] [PRIVATE_DEPS ...])
# One folder, one static library: every .cpp of the folder, headers rooted one level up
# so includes read "util/msgq.h". *_internal.h headers stay private by convention.
function(hv_library name)
  cmake_parse_arguments(A "" "ALIAS" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${_srcs})
  get_filename_component(_root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${_root})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE hv_warnings ${A_PRIVATE_DEPS})
  if(A_ALIAS)
    add_library(${A_ALIAS} ALIAS ${name})
  endif()
endfunction()
