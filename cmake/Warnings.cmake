# Every target of ours builds with these; third-party headers are included as
# system headers so that their warnings stay theirs.
add_library(ruvelt_warnings INTERFACE)
target_compile_options(ruvelt_warnings INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion>)
