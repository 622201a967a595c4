# One INTERFACE target that every target links: the shared warning set.
add_library(hv_warnings INTERFACE)
target_compile_options(hv_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>)
add_library(sdk::warnings ALIAS hv_warnings)

# The release preset turns every warning of the shipped code into an error: the
# optimiser's flow warnings (maybe-uninitialized, stringop-*) appear only in an
# optimised build, and a new one must stop that build rather than scroll past.
# Set for the folders added after this point; the test folders take it off
# again (hv_relax_warnings_for_tests below).
option(HV_WARNINGS_AS_ERRORS "Treat compiler warnings of the shipped code as errors" OFF)
if(HV_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
# Called before the test folders are added: tests keep their warnings as warnings.
macro(hv_relax_warnings_for_tests)
  get_directory_property(_hv_opts COMPILE_OPTIONS)
  list(REMOVE_ITEM _hv_opts -Werror)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_hv_opts}")
endmacro()
