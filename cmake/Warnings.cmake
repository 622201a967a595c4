# One INTERFACE target that every target links: the shared warning set.
add_library(hv_warnings INTERFACE)
target_compile_options(hv_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>)
add_library(sdk::warnings ALIAS hv_warnings)

# The release and asan presets (asan is what CI builds) turn every warning into
# an error, the tests' as well as the shipped code's: the optimiser's flow
# warnings (maybe-uninitialized, stringop-*) appear only in an optimised build,
# and a warning in a test hides a fault as well (an if around ASSERT_EQ takes
# the macro's own else); a new one must stop the build rather than scroll past.
option(HV_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(HV_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
