# Warnings as errors on our own code only; third-party headers come in as SYSTEM includes.
function(vantrel_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wno-missing-field-initializers -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false positives on std::vector/std::string inlining at -O2/-O3.
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds -Wno-restrict
      -Wno-maybe-uninitialized)
    # -Wclobbered fires on every function that hosts libjpeg/libpng's setjmp, although no local
    # there is changed between setjmp and longjmp; the sanitizer build at -O1 also reports
    # "uninitialized" for the undefined upper lanes that vector intrinsics start from.
    target_compile_options(${target} PRIVATE -Wno-clobbered)
    if(VANTREL_SANITIZE)
      target_compile_options(${target} PRIVATE -Wno-uninitialized)
    endif()
  endif()
endfunction()

# Sources named *_avx2.cpp / *_avx512.cpp hold vector kernels; they are compiled for that
# instruction set and only ever called after a runtime CPU check (see core/util/cpu.h).
# -ffp-contract=off: a kernel that must match its scalar reference byte for byte may not have
# a multiply and an add fused behind its back (clang fuses by default).
function(vantrel_simd_sources)
  foreach(src ${ARGN})
    if(src MATCHES "_avx2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma;-mbmi2;-mf16c;-ffp-contract=off")
    elseif(src MATCHES "_avx512\\.cpp$")
      set_source_files_properties(${src} PROPERTIES
        COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl;-mavx512dq;-mavx512vbmi;-mavx2;-mfma;-mbmi2;-ffp-contract=off")
    endif()
  endforeach()
endfunction()
