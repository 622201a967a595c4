# One INTERFACE target that every target links: the shared warning set.
add_library(hv_warnings INTERFACE)
target_compile_options(hv_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>)
add_library(sdk::warnings ALIAS hv_warnings)

# The release preset turns every warning into an error: the optimiser's flow
# warnings (maybe-uninitialized, stringop-*) appear only in an optimised build,
# and a new one must stop that build rather than scroll past.
option(HV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(HV_WARNINGS_AS_ERRORS)
  target_compile_options(hv_warnings INTERFACE -Werror)
endif()
