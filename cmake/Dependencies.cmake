# Every library the core may use is found here once, as an imported target.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

set(VANTREL_PKG_MODULES
  CRYPTO   libcrypto
  RAW      libraw_r
  JPEG     libjpeg
  TURBOJPEG libturbojpeg
  PNG      libpng
  TIFF     libtiff-4
  GIF      libgif
  OPENJP2  libopenjp2
  LCMS2    lcms2
  EXIV2    exiv2
  WEBP     libwebp
  WEBPMUX  libwebpmux
  HEIF     libheif
  IMAGEQUANT imagequant
  ZLIB     zlib
  XXHASH   libxxhash)

set(VANTREL_CORE_DEPS "")
list(LENGTH VANTREL_PKG_MODULES _n)
math(EXPR _last "${_n} - 1")
foreach(i RANGE 0 ${_last} 2)
  math(EXPR j "${i} + 1")
  list(GET VANTREL_PKG_MODULES ${i} prefix)
  list(GET VANTREL_PKG_MODULES ${j} module)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
  list(APPEND VANTREL_CORE_DEPS PkgConfig::${prefix})
endforeach()

# libjxr's headers define __ANSI__ and Windows-like names; they are given only to the HD Photo
# codec sources (file names containing "jxr"), the library itself is linked for everyone.
pkg_check_modules(JXR REQUIRED libjxr)
list(APPEND VANTREL_CORE_DEPS ${JXR_LINK_LIBRARIES})

# DCMTK's pkg-config file drags in libsndfile; its CMake package names the libraries precisely.
find_package(DCMTK CONFIG REQUIRED)
list(APPEND VANTREL_CORE_DEPS DCMTK::dcmdata DCMTK::dcmimgle DCMTK::dcmimage DCMTK::dcmjpeg DCMTK::ofstd)

if(VANTREL_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Network PrintSupport Test)
endif()
if(VANTREL_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VANTREL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
