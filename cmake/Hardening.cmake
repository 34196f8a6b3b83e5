# The hardening a distribution builds its packages with (Debian's
# dpkg-buildflags): stack protector, checked libc calls, stack clash
# protection, control-flow protection, position-independent executables,
# read-only relocations resolved at start. The sanitizer and fuzzing builds
# do without: they check more, and fortified libc calls hide accesses from
# AddressSanitizer. The flags are those of ELF systems; a Windows build
# relies on the PE linker's own defaults (address space layout
# randomisation, no-execute data).
option(RUVELT_HARDEN "Build with the distribution's hardening flags" ON)
set(RUVELT_HARDENED OFF)
if(RUVELT_HARDEN AND NOT RUVELT_SANITIZE AND NOT RUVELT_FUZZ AND NOT WIN32
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(RUVELT_HARDENED ON)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    add_compile_options(-fcf-protection)
  endif()
  # Checked libc calls need the optimizer; a Debug build goes without.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
