// The information tools: the image information window, the histogram window and the channels
// window, on their own and wired to the main window's commands.
#include <QtTest/QtTest>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/channels/channels_window.h"
#include "app/histogram/histogram_box.h"
#include "app/histogram/histogram_window.h"
#include "app/info/image_info_window.h"
#include "app/info/information_tools.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/util/error.h"

using namespace vantrel;
using namespace vantrel::app;
using vantrel::test::Sandbox;

namespace {

// A sample camera JPEG read from a system path; the first test is skipped when it is absent.
const char* const kCameraJpeg =
    "/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/has-lens-info.jpg";

// A uniform fill, so every pixel falls in the same histogram bin and each bin's count is width x
// height.
TIEBitmap Uniform(int w, int h, TRGB colour) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  b.Fill(colour);
  return b;
}

// Returns column 1 of the first row whose column 0 equals label. A missing row gives a "<no row
// ...>" text rather than an empty one, so a check that expects an empty value fails when the row
// is absent instead of passing.
QString Value(QTableWidget* grid, const QString& label) {
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0) && grid->item(r, 0)->text() == label) return grid->item(r, 1)->text();
  return QStringLiteral("<no row %1>").arg(label);
}

// exiftool's numeric values of a file, "Tag: value" per line.
QMap<QString, QString> ExifTool(const QString& file, const QStringList& tags) {
  QProcess p;
  // -n asks for numeric values and -S for short tag names, so each output line reads "Tag: value"
  // under the same names used as keys below.
  QStringList args = {QStringLiteral("-n"), QStringLiteral("-S")};
  for (const QString& t : tags) args << QLatin1Char('-') + t;
  args << file;
  p.start(QStringLiteral("exiftool"), args);
  // The exit status is not checked: a failed run gives an empty map, and lookups in it return
  // empty strings.
  p.waitForFinished(30000);
  QMap<QString, QString> out;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    // Splits at the first ": " only, which keeps colons inside values such as dates.
    const int colon = line.indexOf(QStringLiteral(": "));
    // colon > 0 skips lines with no ": " and lines that begin with one.
    if (colon > 0) out[line.left(colon)] = line.mid(colon + 2);
  }
  return out;
}

bool HaveExifTool() { return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty(); }

// "59.00° 19.00' 57.17'' N" from a signed decimal coordinate.
QString DegreesText(double v, const QString& ref) {
  // Worked example: 59.3325472 gives d = 59, then 60 x 0.3325472 = 19.95 so m = 19, then s = 60 x
  // 0.95283 = 57.17, as in the example above. The sign is dropped; the hemisphere comes from ref.
  const double a = std::fabs(v);
  const double d = std::trunc(a);
  const double m = std::trunc(60 * (a - d));
  const double s = 60 * (60 * (a - d) - m);
  return QString::asprintf("%.2f\xC2\xB0 %.2f' %.2f'' ", d, m, s) + ref;
}

// A photo loaded as the main window would: path, parameter set and the view.
struct Loaded {
  QString path;
  TIOParams params;
  ImageView view;
  explicit Loaded(const QString& file) : path(file) {
    TIEBitmap b;
    // Fills params with the file's metadata and hands the decoded pixels to the view, as opening a
    // photo would.
    ReadImageFile(file.toStdString(), b, params);
    view.SetBitmap(std::move(b));
  }
  // The lambdas capture this, so the window reads path and params live. Changes to params after
  // the window is made reach the next Fill, and the Loaded must outlive the window.
  ImageInfoWindow::Source Source() {
    return {[this] { return path; }, [this]() -> const TIOParams& { return params; }, &view};
  }
};

}  // namespace

class TestInformationTools : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    GlobalTranslation().SetCurrentCode("en");
    GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  // ---- information window ---------------------------------------------------------------

  void infoRowsOfACameraJpegMatchExiftool() {
    if (!QFile::exists(QString::fromLatin1(kCameraJpeg)) || !HaveExifTool()) QSKIP("goexif samples or exiftool missing");
    Sandbox box;
    const QString file = box.Folder(QStringLiteral("p")) + QStringLiteral("/phone.JPG");
    // The sample is copied under a name with a capital extension into the sandbox, so the shared
    // file is never written.
    QVERIFY(QFile::copy(QString::fromLatin1(kCameraJpeg), file));
    Loaded photo(file);
    ImageInfoWindow w(photo.Source());
    w.Fill();
    const auto t = ExifTool(file, {QStringLiteral("Make"), QStringLiteral("Model"), QStringLiteral("FNumber"),
                                   QStringLiteral("ISO"), QStringLiteral("DateTimeOriginal"), QStringLiteral("CreateDate"),
                                   QStringLiteral("ModifyDate"), QStringLiteral("GPSLatitude"), QStringLiteral("GPSLatitudeRef"),
                                   QStringLiteral("GPSLongitude"), QStringLiteral("GPSLongitudeRef")});
    // This guards that exiftool read the expected sample before its values are used as the
    // reference.
    QCOMPARE(t.value(QStringLiteral("Make")), QStringLiteral("Apple"));
    QTableWidget* exif = w.ExifGrid();
    QVERIFY(w.ExifCheck()->isChecked());
    QVERIFY(exif->isEnabled());
    // The EXIF tab has 62 rows here, as it does for the PNG below, where every value is empty.
    QCOMPARE(exif->rowCount(), 62);
    QCOMPARE(Value(exif, QStringLiteral("Make")), t[QStringLiteral("Make")]);
    QCOMPARE(Value(exif, QStringLiteral("Model")), t[QStringLiteral("Model")]);
    QCOMPARE(Value(exif, QStringLiteral("F-Number")), t[QStringLiteral("FNumber")]);
    QCOMPARE(Value(exif, QStringLiteral("ISO Speed Ratings")), t[QStringLiteral("ISO")]);
    QCOMPARE(Value(exif, QStringLiteral("Date/Time Original")), t[QStringLiteral("DateTimeOriginal")]);
    QCOMPARE(Value(exif, QStringLiteral("Date/Time Digitized")), t[QStringLiteral("CreateDate")]);
    QCOMPARE(Value(exif, QStringLiteral("Date/Time")), t[QStringLiteral("ModifyDate")]);
    // exiftool gives 1/1284 s; 10^6 / 1284 = 778.8 truncates to 778, and 778/1000000 = 389/500000.
    QCOMPARE(ExifTool(file, {QStringLiteral("ExposureTime")}).value(QStringLiteral("ExposureTime")).left(9),
             QStringLiteral("0.0007788"));
    QCOMPARE(Value(exif, QStringLiteral("Exposure Time")), QStringLiteral("389/500000 sec"));
    // Latitude and longitude are compared as degrees, minutes and seconds, built by DegreesText
    // from exiftool's signed decimal and its reference letter.
    QCOMPARE(Value(exif, QStringLiteral("GPS Latitude")),
             DegreesText(t[QStringLiteral("GPSLatitude")].toDouble(), t[QStringLiteral("GPSLatitudeRef")]));
    QCOMPARE(Value(exif, QStringLiteral("GPS Longitude")),
             DegreesText(t[QStringLiteral("GPSLongitude")].toDouble(), t[QStringLiteral("GPSLongitudeRef")]));
    // The General tab of a .JPG (capitals) has the quality row; the header row is translated.
    QTableWidget* general = w.GeneralGrid();
    // 12 rows here against 11 for a PNG; the extra last row is the estimated quality.
    QCOMPARE(general->rowCount(), 12);
    QCOMPARE(general->item(0, 0)->text(), QStringLiteral("File Name:"));
    QCOMPARE(general->item(0, 1)->text(), QStringLiteral("phone.JPG"));
    QCOMPARE(general->item(11, 0)->text(), QStringLiteral("Estimated Quality:"));
    QVERIFY(general->item(11, 1)->text().endsWith(QLatin1Char('%')));
    QCOMPARE(general->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    QCOMPARE(general->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
  }

  void absentTagsShowEmpty() {
    if (!HaveExifTool()) QSKIP("exiftool missing");
    Sandbox box;
    const QString file = box.Folder(QStringLiteral("p")) + QStringLiteral("/made.jpg");
    vantrel::test::WritePhoto(file, 32, 24, 1);
    // A photo with EXIF data that holds a maker's name and a date, nothing else of note.
    QProcess p;
    // Only Make and DateTimeOriginal are written, so every other EXIF row must exist and be empty.
    p.start(QStringLiteral("exiftool"), {QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Only Maker"),
                                         QStringLiteral("-DateTimeOriginal=2024:01:02 03:04:05"), file});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    Loaded photo(file);
    ImageInfoWindow w(photo.Source());
    w.Fill();
    QVERIFY(w.ExifCheck()->isChecked());
    QCOMPARE(Value(w.ExifGrid(), QStringLiteral("Make")), QStringLiteral("Only Maker"));
    QCOMPARE(Value(w.ExifGrid(), QStringLiteral("Date/Time Original")), QStringLiteral("2024:01:02 03:04:05"));
    // Each label must be a row of the grid, since Value gives "<no row ...>" otherwise, and its
    // value must be empty.
    for (const char* label : {"F-Number", "Exposure Time", "Exposure Program", "Brightness Value", "Flash",
                              "Subject Area", "GPS Altitude", "GPS Latitude", "GPS Longitude", "ISO Speed Ratings",
                              "Exif Image Width", "Orientation"})
      QCOMPARE(Value(w.ExifGrid(), QString::fromLatin1(label)), QString());
  }

  void photoWithoutExifAndPngTabs() {
    Sandbox box;
    const QString png = box.Folder(QStringLiteral("p")) + QStringLiteral("/a.png");
    vantrel::test::WritePhoto(png, 20, 10, 2);
    Loaded photo(png);
    ImageInfoWindow w(photo.Source());
    w.Fill();
    QCOMPARE(w.GeneralGrid()->rowCount(), 11);  // no quality row for a PNG
    QCOMPARE(Value(w.GeneralGrid(), QStringLiteral("Current Size:")), QStringLiteral("20 x 10 pixels"));
    QCOMPARE(w.ExifGrid()->rowCount(), 62);
    // Every one of the 62 EXIF rows is present but empty for a file with no EXIF data.
    for (int r = 0; r < 62; ++r) QCOMPARE(w.ExifGrid()->item(r, 1)->text(), QString());
    QVERIFY(!w.ExifCheck()->isChecked());
    QVERIFY(!w.ExifGrid()->isEnabled());
    // A single empty row, not the full list shown for a JPEG.
    QCOMPARE(w.IptcGrid()->rowCount(), 1);  // IPTC only for JPEG and TIFF
    QCOMPARE(w.IptcGrid()->item(0, 1)->text(), QString());
    // The check box only enables the grid.
    w.ExifCheck()->click();
    QVERIFY(w.ExifGrid()->isEnabled());
  }

  void iptcModesEditingAndReshowing() {
    Sandbox box;
    const QString file = box.Folder(QStringLiteral("p")) + QStringLiteral("/k.jpg");
    vantrel::test::WritePhoto(file, 8, 8, 1);
    Loaded photo(file);
    // Dataset 25 of record 2 is added twice around a dataset 5 item. The Photoshop view shows both
    // dataset 25 values in one row, joined by ", ".
    photo.params.IPTC_Info.AddStringItem(2, 25, "sea");
    photo.params.IPTC_Info.AddStringItem(2, 5, "Beach");
    photo.params.IPTC_Info.AddStringItem(2, 25, "sun");
    ImageInfoWindow w(photo.Source());
    w.Fill();
    QTableWidget* iptc = w.IptcGrid();
    // In Photoshop mode a JPEG has 31 rows.
    QCOMPARE(iptc->rowCount(), 31);
    QCOMPARE(Value(iptc, QStringLiteral("Keywords")), QStringLiteral("sea, sun"));
    // Values are editable, labels are not.
    QVERIFY(iptc->item(0, 1)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(iptc->item(0, 0)->flags() & Qt::ItemIsEditable));
    w.IptcModeBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which only a user's choice raises, so it is emitted
    // here to make the window switch mode.
    emit w.IptcModeBox()->activated(1);
    // Raw mode has one row per stored item, 3 here, in the order added. Row 1 is therefore the (2,
    // 5) item, and raw values are read-only.
    QCOMPARE(iptc->rowCount(), 3);
    QCOMPARE(iptc->item(1, 0)->text(), QStringLiteral("(2, 5)"));
    QVERIFY(!(iptc->item(1, 1)->flags() & Qt::ItemIsEditable));
    // Showing again starts in Photoshop mode; nothing typed survives.
    w.Fill();
    QCOMPARE(w.IptcModeBox()->currentIndex(), 0);
    QCOMPARE(iptc->rowCount(), 31);
    // Still three items, so nothing edited in the grid was written back into params.
    QCOMPARE(photo.params.IPTC_Info.Count(), 3);
  }

  void columnWidthFollowsTheWindowAndEscCloses() {
    Sandbox box;
    const QString png = box.Folder(QStringLiteral("p")) + QStringLiteral("/a.png");
    vantrel::test::WritePhoto(png, 4, 4, 2);
    Loaded photo(png);
    ImageInfoWindow w(photo.Source());
    w.ShowInfo();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("General/EXIF/IPTC Info"));
    w.resize(900, 500);
    // Column 1 takes the grid width minus column 0 minus 50 pixels; QTRY waits until the resize
    // has been handled.
    QTRY_COMPARE(w.GeneralGrid()->columnWidth(1), w.GeneralGrid()->width() - w.GeneralGrid()->columnWidth(0) - 50);
    QTest::keyClick(&w, Qt::Key_Escape);
    QTRY_VERIFY(!w.isVisible());
  }

  void followsTheViewWhileOpen() {
    Sandbox box;
    const QString png = box.Folder(QStringLiteral("p")) + QStringLiteral("/a.png");
    vantrel::test::WritePhoto(png, 16, 16, 2);
    Loaded photo(png);
    // The view's pixels replace the loaded PNG's, so the count below comes from the view, not the
    // file.
    photo.view.SetBitmap(Uniform(5, 5, TRGB{1, 2, 3}));
    ImageInfoWindow w(photo.Source());
    w.ShowInfo();
    QCOMPARE(Value(w.GeneralGrid(), QStringLiteral("Number of Unique Colors:")), QStringLiteral("1"));
    TIEBitmap two = Uniform(5, 5, TRGB{1, 2, 3});
    two.SetPixel(0, 0, TRGB{9, 9, 9});
    photo.view.SetBitmap(std::move(two));
    // QTRY allows the open window to pick up the new bitmap through the view's change notice some
    // time later.
    QTRY_COMPARE(Value(w.GeneralGrid(), QStringLiteral("Number of Unique Colors:")), QStringLiteral("2"));
  }

  // ---- histogram ------------------------------------------------------------------------

  void histogramCountsAndChoices() {
    ImageView view;
    // 6 x 4 = 24 pixels of one colour. TRGB lists blue first and red last, as the channels test
    // marks {0, 0, 255} as red.
    view.SetBitmap(Uniform(6, 4, TRGB{50, 100, 200}));
    HistogramWindow w(&view);
    w.RefreshFromView();
    QCOMPARE(w.windowTitle(), QStringLiteral("Histogram"));
    QCOMPARE(w.ChannelBox()->count(), 6);
    QCOMPARE(w.ChannelBox()->itemText(0), QStringLiteral("RGB (Gray)"));
    QCOMPARE(w.ChannelBox()->itemText(5), QStringLiteral("Hue"));
    QCOMPARE(w.StyleBox()->currentText(), QStringLiteral("Combined"));
    QCOMPARE(w.Box()->GetKind(), HistogramBox::Kind::Grey);
    QCOMPARE(w.Box()->GetStyle(), HistogramBox::Style::Combined);
    // All 24 pixels land in a single bin of each kind. For red 200, green 100 and blue 50 the hue
    // is 60 x (100 - 50) / (200 - 50) = 20 degrees, which is bin 20.
    QCOMPARE(w.Box()->Counts().grey[117], uint64_t{24});
    QCOMPARE(w.Box()->Counts().red[200], uint64_t{24});
    QCOMPARE(w.Box()->Counts().hue[20], uint64_t{24});
    // Index 5 is the last item, "Hue".
    w.ChannelBox()->setCurrentIndex(5);
    QCOMPARE(w.Box()->GetKind(), HistogramBox::Kind::Hue);
    // Style index 0 is Bars; the default, Combined, sits at another index.
    w.StyleBox()->setCurrentIndex(0);
    QCOMPARE(w.Box()->GetStyle(), HistogramBox::Style::Bars);
    // Every kind and style draws.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // 6 channels x 3 styles give 18 combinations, each grabbed to a pixmap, which must not be
    // null.
    for (int k = 0; k < 6; ++k)
      for (int s = 0; s < 3; ++s) {
        w.ChannelBox()->setCurrentIndex(k);
        w.StyleBox()->setCurrentIndex(s);
        QVERIFY(!w.Box()->grab().isNull());
      }
  }

  void histogramFollowsTheViewOffTheWindowThread() {
    ImageView view;
    view.SetBitmap(Uniform(4, 4, TRGB{255, 255, 255}));
    HistogramWindow w(&view);
    w.RefreshFromView();
    QCOMPARE(w.Box()->Counts().grey[255], uint64_t{16});
    // An edit of a small image: counted at once.
    view.Bitmap().Fill(TRGB{0, 0, 0});
    view.ImageChanged();
    // The 16 pixels are few enough to be counted before ImageChanged returns.
    QCOMPARE(w.Box()->Counts().grey[0], uint64_t{16});
    // A large image is counted on a worker: the window's thread returns at once.
    const int done = w.CountsDone();
    view.SetBitmap(Uniform(1500, 1000, TRGB{50, 100, 200}));
    QVERIFY(w.Counting());
    QCOMPARE(w.CountsDone(), done);
    // Changes meanwhile are served once the running count ends, newest image last.
    view.Bitmap().Fill(TRGB{255, 255, 255});
    view.ImageChanged();
    // The final counts must put all 1 500 000 pixels at grey 255. This, with none at the first
    // large image's bin 117 below, shows the newer white image was counted after the older one.
    // The wait is up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Counting() && w.Box()->Counts().grey[255] == 1'500'000u, 20000);
    QCOMPARE(w.Box()->Counts().grey[117], uint64_t{0});
  }

  // ---- channels -------------------------------------------------------------------------

  void channelsModesAndSelectionsKept() {
    TIEBitmap source(2, 1, PixelFormat::BGR24);
    source.SetPixel(0, 0, TRGB{0, 0, 255});        // red
    source.SetPixel(1, 0, TRGB{128, 128, 128});    // mid-grey
    // The getter points at the local bitmap, so SetPixel calls made later are seen at the next
    // Prepare.
    ChannelsWindow w([&source]() -> const TIEBitmap* { return &source; });
    w.Prepare();
    QCOMPARE(w.windowTitle(), QStringLiteral("Channels"));
    QCOMPARE(w.CurrentMode(), ChannelsWindow::Mode::RGB);
    // In RGB mode the RGB boxes are enabled and the CMYK buttons are not.
    QVERIFY(w.ChannelBox(0)->isEnabled());
    QVERIFY(!w.CMYKGroup()->button(0)->isEnabled());
    QCOMPARE(w.View()->Bitmap().GetPixel(0, 0), (TRGB{0, 0, 255}));
    // Red only: the red channel as grey.
    w.ChannelBox(1)->click();
    w.ChannelBox(2)->click();
    // The red pixel {0, 0, 255} has red 255, shown as grey 255.
    QCOMPARE(w.View()->Bitmap().GetPixel(0, 0), (TRGB{255, 255, 255}));
    // None checked: the colour image again.
    w.ChannelBox(0)->click();
    QCOMPARE(w.View()->Bitmap().GetPixel(0, 0), (TRGB{0, 0, 255}));

    // HSV, saturation: red 99 -> 255, grey 0.
    w.ModeButton(ChannelsWindow::Mode::HSV)->click();
    // HSV mode disables the RGB boxes.
    QVERIFY(!w.ChannelBox(0)->isEnabled());
    QVERIFY(w.HSVGroup()->button(1)->isEnabled());
    w.HSVGroup()->button(1)->click();
    QCOMPARE(w.View()->Bitmap().GetPixel(0, 0), (TRGB{255, 255, 255}));
    QCOMPARE(w.View()->Bitmap().GetPixel(1, 0), (TRGB{0, 0, 0}));
    // Showing again keeps the mode and the item, and displays at once from a fresh copy.
    source.SetPixel(1, 0, TRGB{0, 255, 0});  // green: saturation 99
    // Prepare copies the changed source again and shows it in the kept mode.
    w.Prepare();
    QCOMPARE(w.CurrentMode(), ChannelsWindow::Mode::HSV);
    // The green pixel is now saturated and shows as 255 without any further click.
    QCOMPARE(w.View()->Bitmap().GetPixel(1, 0), (TRGB{255, 255, 255}));
    // Value of mid-grey.
    source.SetPixel(1, 0, TRGB{128, 128, 128});
    w.HSVGroup()->button(2)->click();
    // Value is the largest component, 128 for {128, 128, 128}.
    QCOMPARE(w.View()->Bitmap().GetPixel(1, 0), (TRGB{128, 128, 128}));

    // CMYK: white needs no ink, whatever the profile.
    source.SetPixel(1, 0, TRGB{255, 255, 255});
    w.ModeButton(ChannelsWindow::Mode::CMYK)->click();
    QVERIFY(w.CMYKGroup()->button(3)->isEnabled());
    w.CMYKGroup()->button(3)->click();
    QCOMPARE(w.View()->Bitmap().GetPixel(1, 0), (TRGB{255, 255, 255}));
    // The 100 % button sets the zoom to exactly 100.
    w.Zoom100Button()->click();
    QCOMPARE(w.View()->Zoom(), 100.0);
  }

  void channelsFitTheImageWhenShown() {
    const TIEBitmap source = Uniform(3000, 2000, TRGB{10, 20, 30});
    ChannelsWindow w([&source]() -> const TIEBitmap* { return &source; });
    w.Prepare();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // QTRY waits for the fit made after showing; 3000 x 2000 fits the window's viewport at well
    // under 50 %.
    QTRY_VERIFY(w.View()->Zoom() < 50);
    const QSize vp = w.View()->viewport()->size();
    // The +1 allows for rounding of the drawn size.
    QVERIFY(3000 * w.View()->Zoom() / 100 <= vp.width() + 1);
    QVERIFY(2000 * w.View()->Zoom() / 100 <= vp.height() + 1);
    w.View()->SetZoom(100);
    // After a manual 100 %, the Fit button brings back the fitted zoom.
    w.FitButton()->click();
    QVERIFY(w.View()->Zoom() < 50);
  }

  // Captions pass through the translation table at every showing.
  void captionsFollowTheLanguage() {
    ImageView view;
    view.SetBitmap(Uniform(2, 2, TRGB{1, 2, 3}));
    TIOParams params;
    // The source has an empty path while its view has an image.
    ImageInfoWindow info({[] { return QString(); }, [&params]() -> const TIOParams& { return params; }, &view});
    HistogramWindow histogram(&view);
    TIEBitmap source = Uniform(2, 2, TRGB{1, 2, 3});
    ChannelsWindow channels([&source]() -> const TIEBitmap* { return &source; });
    GlobalTranslation().SetCurrentCode("de");
    // With no path, Fill throws vantrel::Error to the caller; the check box caption is still
    // translated below.
    QVERIFY_THROWS_EXCEPTION(vantrel::Error, info.Fill());  // no photo: the file error reaches the caller
    QCOMPARE(info.ExifCheck()->text(), QString::fromUtf8("EXIF-Informationen aktivieren"));
    histogram.show();
    QCOMPARE(histogram.windowTitle(), QStringLiteral("Histogramm"));
    // The channels window's captions come from Prepare.
    channels.Prepare();
    QCOMPARE(channels.ModeButton(ChannelsWindow::Mode::RGB)->text(), QString::fromUtf8("RGB-Kan\xC3\xA4le"));
    // init also sets English before each test, so a failure above does not leave German for the
    // tests that follow.
    GlobalTranslation().SetCurrentCode("en");
  }

  // ---- the main window's commands -------------------------------------------------------

  void commandsOpenTheWindows() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 40, 30, 3);
    MainWindow w(box.paths);
    // AttachInformationTools connects the three commands to the main window. The info and channels
    // windows come back in tools; the histogram window is found as a child only after its command
    // runs.
    const InformationTools tools = AttachInformationTools(w.hooks(), w.Session(), w.View(), &w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QVERIFY(w.View()->HasImage());

    // Actions are looked up by object name.
    w.Action("ActionGeneralEXIFIPTCInfo")->trigger();
    QVERIFY(tools.info->isVisible());
    QCOMPARE(Value(tools.info->GeneralGrid(), QStringLiteral("File Name:")), QStringLiteral("a.png"));
    tools.info->close();

    w.Action("ActionHistogram")->trigger();
    auto* histogram = w.findChild<HistogramWindow*>();
    QVERIFY(histogram);
    QVERIFY(histogram->isVisible());
    // The counted pixels equal 40 x 30 = 1200, those of the opened PNG.
    QCOMPARE(histogram->Box()->Counts().pixels, uint64_t{40 * 30});
    w.Action("ActionHistogram")->trigger();  // the open one comes forward, no second window
    QCOMPARE(w.findChildren<HistogramWindow*>().size(), 1);
    // An edit through the chain: the histogram follows the refreshed view.
    const int before = histogram->CountsDone();
    w.Session().Chain().SetEnabled(true);
    // Add returns the new item's index, which is used to set its gamma.
    const int i = w.Session().Chain().Add(peBrightnessContrastExposure);
    w.Session().Chain().Items(i).BrightnessContrastExposure_Gamma = 2.0;
    w.Session().Chain().Update(true);
    // The refreshed view starts a new count; QTRY waits until it completes.
    QTRY_VERIFY(histogram->CountsDone() > before);
    // Esc or Close ends it: the next command makes a new one, back at "RGB (Gray)".
    histogram->ChannelBox()->setCurrentIndex(2);
    // Escape destroys the window rather than hiding it: no HistogramWindow child remains, so its
    // channel choice is lost.
    QTest::keyClick(histogram, Qt::Key_Escape);
    QTRY_VERIFY(w.findChildren<HistogramWindow*>().isEmpty());
    w.Action("ActionHistogram")->trigger();
    histogram = w.findChild<HistogramWindow*>();
    QVERIFY(histogram && histogram->isVisible());
    // The new window starts at index 0, "RGB (Gray)".
    QCOMPARE(histogram->ChannelBox()->currentIndex(), 0);
    histogram->CloseButton()->click();
    QTRY_VERIFY(w.findChildren<HistogramWindow*>().isEmpty());

    // The channels window is modal: close it from inside its wait.
    bool shown = false;
    // trigger() does not return until the modal channels window closes. The check and the close
    // therefore run from a timer that fires inside its event loop, and shown records what it saw.
    QTimer::singleShot(50, [&] {
      shown = tools.channels->isVisible() && tools.channels->View()->HasImage();
      tools.channels->close();
    });
    w.Action("ActionShowChannels")->trigger();
    QVERIFY(shown);
  }
};

QTEST_MAIN(TestInformationTools)
#include "test_information_tools.moc"
