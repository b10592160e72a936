// PDF writer: one page of PDF_PaperWidth x PDF_PaperHeight points holding the image, centred
// inside PDF_PageMargin, scaled down to fit (never up: an image smaller than the page keeps its
// size at its resolution). Compression by PDF_Compression: none, RunLength, CCITT G4 (bilevel
// images; G3 is written as G4, both being CCITT fax), DCT (JPEG at JPEG_Quality) or LZW; the fax
// choices fall back to Flate for images that are not black and white, since a fax code cannot
// hold a photo. Title and author go into the document information.
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/text.h"

namespace vantrel::codecs {
namespace {

// A PDF text string: plain ASCII in parentheses (escaped), anything else as UTF-16BE hex.
std::string PdfText(const std::string& utf8) {
  // Only printable ASCII (32 to 126) goes out as a literal string. Any other byte, including tabs
  // and newlines, makes the whole text hex.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 32 && c < 127; });
  if (ascii) {
    std::string out = "(";
    for (char c : utf8) {
      // Parentheses and backslashes are escaped with a backslash, so a(b becomes (a\(b).
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  // The hex form is the FEFF byte-order mark followed by four hex digits per UTF-16 unit. So é
  // becomes 00E9, and a character beyond the basic plane takes two units.
  const std::u16string u = Utf8ToUtf16(utf8);
  std::string out = "<FEFF";
  char hex[8];
  for (char16_t c : u) {
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    out += hex;
  }
  return out + ">";
}

// libtiff's encoders give the raw strip data PDF filters share (CCITT G4, LZW).
std::vector<uint8_t> EncodeWithLibtiff(const TIEBitmap& src, uint16_t compression, bool bilevel) {
  std::vector<uint8_t> strip;
  // mkstemp replaces the six X's and creates the file. libtiff writes to a real file here so the
  // encoded strip can be read back afterwards.
  char name[] = "/tmp/vantrel-pdf-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw Error("The PDF file could not be written (no temporary file).");
  // The file is opened read-write so the encoded strip can be read back through the same handle.
  TIFF* tif = TIFFFdOpen(fd, name, "w+");
  if (!tif) {
    // No TIFF handle owns the descriptor yet, so it is closed and the file removed here.
    close(fd);
    std::remove(name);
    throw Error("The PDF file could not be written.");
  }
  const int w = src.Width(), h = src.Height();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
  // Bilevel data goes out as 1-bit min-is-white, grey as one 8-bit sample, and anything else as
  // 8-bit RGB.
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : src.Format() == PixelFormat::Gray8 ? 1 : 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : src.Format() == PixelFormat::Gray8 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // A single strip holds the whole image, so its raw bytes are exactly the data the PDF filter
  // decodes.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(h));  // one strip
  // The row buffer is sized for the widest layout, three bytes per pixel, with some slack.
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3 + 8);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    if (bilevel) {
      // The bitmap's set bits are white, so each packed byte is inverted to fit the min-is-white
      // layout.
      for (size_t i = 0; i < (static_cast<size_t>(w) + 7) / 8; ++i) row[i] = static_cast<uint8_t>(~s[i]);  // 1 = black
    } else if (src.Format() == PixelFormat::Gray8) {
      std::memcpy(row.data(), s, static_cast<size_t>(w));
    } else {
      for (int x = 0; x < w; ++x) {
        // Blue-first pixels are reordered to red, green, blue.
        row[3 * x] = s[3 * x + 2];
        row[3 * x + 1] = s[3 * x + 1];
        row[3 * x + 2] = s[3 * x];
      }
    }
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  // Writing the directory flushes the encoded strip. Re-reading directory 0 then lets its raw,
  // still-compressed bytes be fetched.
  TIFFWriteDirectory(tif);
  TIFFSetDirectory(tif, 0);
  const tmsize_t size = static_cast<tmsize_t>(TIFFRawStripSize(tif, 0));
  if (size > 0) {
    strip.resize(static_cast<size_t>(size));
    // A short read empties the strip, which then ends in the error below once the file has been
    // closed and removed.
    if (TIFFReadRawStrip(tif, 0, strip.data(), size) != size) strip.clear();
  }
  TIFFClose(tif);
  std::remove(name);
  if (strip.empty()) throw Error("The PDF file could not be written (encoder error).");
  return strip;
}

}  // namespace

void WritePdf(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  const TIOPDFCompression comp = params.PDF_Compression;
  const bool fax = comp == ioPDF_G4FAX || comp == ioPDF_G3FAX2D;
  const bool bilevel = bitmap.Format() == PixelFormat::BW1;
  const bool grey = bitmap.Format() == PixelFormat::Gray8 || (bilevel && !fax);
  TIEBitmap storage;
  // Bilevel images keep their packed bits only for the fax filters; otherwise they are widened to
  // 8-bit grey. Everything that is not grey goes to BGR24.
  const TIEBitmap& src = bilevel && fax ? bitmap : grey ? AsGray8(bitmap, storage) : AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();

  std::string filter, decodeParms;
  std::vector<uint8_t> stream;
  int bits = 8;
  if (bilevel && fax) {
    stream = EncodeWithLibtiff(src, COMPRESSION_CCITTFAX4, true);
    filter = "/CCITTFaxDecode";
    // K -1 selects pure two-dimensional (G4) coding, and BlackIs1 false makes black pixels decode
    // as 0 in DeviceGray.
    decodeParms = "/DecodeParms << /K -1 /Columns " + std::to_string(w) + " /Rows " + std::to_string(h) + " /BlackIs1 false >>";
    bits = 1;
  } else if (comp == ioPDF_JPEG) {
    // Only the quality setting is carried into the JPEG encoder's set.
    TIOParams jp;
    jp.JPEG_Quality = params.JPEG_Quality;
    stream = EncodeJpeg(src, jp);
    filter = "/DCTDecode";
  } else if (comp == ioPDF_LZW) {
    stream = EncodeWithLibtiff(src, COMPRESSION_LZW, false);
    filter = "/LZWDecode";
  } else {
    // Samples are packed row after row without padding: one byte per pixel for grey, and three,
    // red first, for colour.
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * (grey ? 1 : 3));
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = raw.data() + static_cast<size_t>(y) * w * (grey ? 1 : 3);
      if (grey) {
        std::memcpy(d, s, static_cast<size_t>(w));
      } else {
        for (int x = 0; x < w; ++x) {
          d[3 * x] = s[3 * x + 2];
          d[3 * x + 1] = s[3 * x + 1];
          d[3 * x + 2] = s[3 * x];
        }
      }
    }
    if (comp == ioPDF_UNCOMPRESSED) {
      stream = std::move(raw);
    } else if (comp == ioPDF_RLE) {
      // RunLengthDecode: PackBits-style runs, 128 ends the data.
      size_t i = 0;
      // Each pass emits either a repeat run or a literal block. A run of 2 to 128 bytes is written
      // as 257 - run followed by the byte; up to 128 literals are written as count - 1 followed by
      // the bytes.
      while (i < raw.size()) {
        size_t run = 1;
        while (i + run < raw.size() && run < 128 && raw[i + run] == raw[i]) ++run;
        if (run >= 2) {
          stream.push_back(static_cast<uint8_t>(257 - run));
          stream.push_back(raw[i]);
          i += run;
          continue;
        }
        // Literals stop before any pair of equal bytes so that the pair can start a run. For
        // example, A B C C C gives 1 A B, then 254 C, and finally the 128 end marker.
        size_t lit = 1;
        while (i + lit < raw.size() && lit < 128 && !(i + lit + 1 < raw.size() && raw[i + lit] == raw[i + lit + 1])) ++lit;
        stream.push_back(static_cast<uint8_t>(lit - 1));
        stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(i), raw.begin() + static_cast<std::ptrdiff_t>(i + lit));
        i += lit;
      }
      stream.push_back(128);
      filter = "/RunLengthDecode";
    } else {
      // compressBound leaves room for the worst case. compress2 at level 6 writes a zlib stream,
      // the form FlateDecode reads, and size is then cut to the bytes actually written.
      uLongf size = compressBound(static_cast<uLong>(raw.size()));
      stream.resize(size);
      if (compress2(stream.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        throw Error("The PDF file could not be written (compression failed).");
      stream.resize(size);
      filter = "/FlateDecode";
    }
  }

  // Placement in points: the image's own size at its resolution, scaled down into the margins.
  const double pageW = std::max(1, params.PDF_PaperWidth), pageH = std::max(1, params.PDF_PaperHeight);
  // For pages of at least 2 points, the margin is held below half the shorter side so the box
  // keeps a positive size. A resolution of zero or less counts as 1 dpi in the sizing below.
  const double margin = std::clamp<double>(params.PDF_PageMargin, 0, std::min(pageW, pageH) / 2 - 1);
  const double boxW = std::max(1.0, pageW - 2 * margin), boxH = std::max(1.0, pageH - 2 * margin);
  double imgW = w * 72.0 / std::max(1, params.DpiX), imgH = h * 72.0 / std::max(1, params.DpiY);
  // For example, 3000 x 2000 pixels at 300 dpi are 720 x 480 points. On A4 (595 x 842) with a
  // 36-point margin the box is 523 x 770, fit is 523 / 720 (about 0.726), and the image is drawn
  // 523 x 349 at (36, 247).
  const double fit = std::min({1.0, boxW / imgW, boxH / imgH});
  imgW *= fit;
  imgH *= fit;
  const double x = (pageW - imgW) / 2, y = (pageH - imgH) / 2;
  char content[256];
  // The cm matrix maps the image's unit square to imgW x imgH points at x, y, and q and Q keep
  // that change local.
  std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f %.4f %.4f cm /Im0 Do Q\n", imgW, imgH, x, y);

  // The second line's bytes above 127 mark the file as binary for transfer tools.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  // Objects are numbered from 1 in call order, and the fixed references depend on that order:
  // catalog 1, pages 2, page 3, image 4, content 5, information 6.
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  char media[128];
  std::snprintf(media, sizeof media, "[0 0 %.0f %.0f]", pageW, pageH);
  object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + media +
         " /Resources << /XObject << /Im0 4 0 R >> /ProcSet [/PDF /ImageB /ImageC] >> /Contents 5 0 R >>");
  std::string imageDict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                          " /ColorSpace " + (grey || bits == 1 ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent " +
                          std::to_string(bits) + (filter.empty() ? "" : " /Filter " + filter) +
                          (decodeParms.empty() ? "" : " " + decodeParms) + " /Length " + std::to_string(stream.size()) + " >>\nstream\n";
  // The image object carries binary data, so it is written by hand. Its offset is still pushed the
  // same way so that it stays object 4.
  offsets.push_back(out.size());
  out += "4 0 obj\n" + imageDict;
  out.append(reinterpret_cast<const char*>(stream.data()), stream.size());
  out += "\nendstream\nendobj\n";
  object("<< /Length " + std::to_string(std::strlen(content)) + " >>\nstream\n" + content + "endstream");
  std::string info = "<< /Producer (Vantrel)";
  if (!params.PDF_Title.empty()) info += " /Title " + PdfText(params.PDF_Title);
  if (!params.PDF_Author.empty()) info += " /Author " + PdfText(params.PDF_Author);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The creation date is added only when the current UTC time converts, and it is written in the
  // D:YYYYMMDDHHmmSSZ form.
  if (gmtime_r(&now, &tm)) {
    char date[32];
    std::strftime(date, sizeof date, "(D:%Y%m%d%H%M%SZ)", &tm);
    info += std::string(" /CreationDate ") + date;
  }
  object(info + " >>");
  const size_t xref = out.size();
  // The cross-reference table starts with free entry 0, then one 20-byte line per object giving
  // its byte offset. The table's own position is written after startxref.
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t off : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  // Size counts entry 0 as well, so six objects give 7.
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  sink.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
}

namespace {

// A paper entry sets width and height together, in points.
FormatOptionChoice Paper(const char* caption, int width, int height) {
  return {caption, {{"PDF_PaperWidth", std::to_string(width)}, {"PDF_PaperHeight", std::to_string(height)}}};
}

}  // namespace

const ImageCodec& PdfCodec() {
  using namespace format_option;
  // No sniff or read function is given, so only writing is provided for this format.
  static const ImageCodec codec{
      .name = "PDF",
      .description = "Adobe PDF",
      .fileType = ioft::kPDF,
      .extensions = {".pdf"},
      .sniff = nullptr,
      .read = nullptr,
      .write = WritePdf,
      .exportEntry = "PDF - Adobe PDF (*.pdf)",
      .exportRank = 8,
      .optionsTitle = "PDF",
      .options = {Enum("PDF_Compression", "Compression:",
                       {{"Uncompressed", "ioPDF_UNCOMPRESSED"}, {"RLE", "ioPDF_RLE"}, {"G4 fax", "ioPDF_G4FAX"},
                        {"G3 fax 2D", "ioPDF_G3FAX2D"}, {"JPEG", "ioPDF_JPEG"}, {"LZW", "ioPDF_LZW"}}),
                  Int("PDF_PageMargin", "Margin (1/72 inch):", 0, 1000),
                  Text("PDF_Title", "Title:"),
                  Text("PDF_Author", "Author:"),
                  Choice("Paper", "Paper:",
                         {Paper("A4 portrait", 595, 842), Paper("A4 landscape", 842, 595),
                          Paper("Letter portrait", 612, 792), Paper("Letter landscape", 792, 612),
                          Paper("A3 portrait", 842, 1191), Paper("A3 landscape", 1191, 842),
                          Paper("Legal portrait", 612, 1008), Paper("Legal landscape", 1008, 612)})}};
  return codec;
}

}  // namespace vantrel::codecs
