# Every program of ours links the thread-start hook (sdk::platform_thread_hook),
# so a stack overflow on any thread of any of them (the shell, the setup
# programs, the stand-ins and tools) still reaches the crash handler. Called
# once the program folders are added: each executable they define gets the
# hook, and is listed in HV_PROGRAMS for the test that checks the linkage. A
# folder built outside the sanitizers and without any library of ours (the
# browser stand-in) says so with the directory property HV_WITHOUT_THREAD_HOOK.
function(hv_link_thread_hook_in_programs)
  set(_programs "")
  foreach(dir ${ARGN})
    get_property(_without DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY HV_WITHOUT_THREAD_HOOK)
    if(_without)
      continue()
    endif()
    get_property(_targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${_targets})
      get_target_property(_type ${t} TYPE)
      if(NOT _type STREQUAL "EXECUTABLE")
        continue()
      endif()
      get_target_property(_libs ${t} LINK_LIBRARIES)
      if(NOT "sdk::platform_thread_hook" IN_LIST _libs)
        target_link_libraries(${t} PRIVATE sdk::platform_thread_hook)
      endif()
      list(APPEND _programs ${t})
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY HV_PROGRAMS ${_programs})
endfunction()
