#pragma once
// Every format the program reads or writes, one line each; each is declared in its codec file
// (`NAMECodec()`, codecs.h). The order is the open dialog's filter list and the order in which
// the sniffers are tried: TGA, which has no signature, after every format that has one; camera
// RAW, known by its extension only, last. The export dialog has an order of its own
// (`ImageCodec::exportRank`). A new format is a new codec file and one line here.
#define VANTREL_FOR_EACH_CODEC(X) \
  X(Jpeg)                         \
  X(Png)                          \
  X(Bmp)                          \
  X(Tiff)                         \
  X(Gif)                          \
  X(Pcx)                          \
  X(Psd)                          \
  X(Ico)                          \
  X(Cur)                          \
  X(Jp2)                          \
  X(J2k)                          \
  X(Hdp)                          \
  X(Dicom)                        \
  X(Webp)                         \
  X(Heif)                         \
  X(Pdf)                          \
  X(Ppm)                          \
  X(Pgm)                          \
  X(Pbm)                          \
  X(Tga)                          \
  X(Raw)
