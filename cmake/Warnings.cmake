# One INTERFACE target that every target links: the shared warning set.
add_library(hv_warnings INTERFACE)
target_compile_options(hv_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wformat=2 -Wno-unused-parameter>)
add_library(sdk::warnings ALIAS hv_warnings)
