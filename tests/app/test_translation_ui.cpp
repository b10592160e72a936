// The translated message box, the language menu, the interface translation and the shipped
// table: every text the program passes to the translation is one of its keys.
#include <QtTest/QtTest>

#include "app/shell/actions.h"
#include "core/effects/panel_table.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

#include "app/i18n/translated_message.h"
#include "app/shell/main_window.h"
#include "app_test_support.h"
#include "core/i18n/pack_messages.h"
#include "core/i18n/translation.h"

using vantrel::GlobalTranslation;
using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

// Read by init() into the global translation, and read again as plain lines by
// shippedTableIsComplete to check its layout.
const char* kTable = VANTREL_SOURCE_DIR "/data/transl.dt";
// Tr("...") or Translate("...") with one string literal argument.
const char* kCallPattern = "\\b(?:Tr|Translate)\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*\\)";

// The text is split on '\n' only, so a "\r" stays at the end of each line. A trailing newline
// leaves an empty last piece, which is dropped: "a\nb\n" gives two lines. A file that cannot be
// opened gives an empty list, so value(0) is an empty string and the header comparison fails.
QStringList ReadLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Undoes C++ escapes in a string literal's body.
QString Unescape(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    // A backslash keeps the next character and drops itself, and "\n" becomes a newline, so the
    // body say \"hi\" gives say "hi". A lone backslash at the end is copied as it is, because the
    // i + 1 check fails.
    if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
      ++i;
      out += s[i] == QLatin1Char('n') ? QLatin1Char('\n') : s[i];
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// init() runs before each slot and resets the global translation and the pack language to English.
// Several slots switch languages, so without it the expected texts would depend on the order the
// slots run in.
class TestTranslationUi : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    GlobalTranslation().SetCurrentCode("en");
    GlobalTranslation().LoadFromFile(kTable);
    vantrel::SetPackLanguage(vantrel::PackLanguage::English);
  }

  // The layout as the checks read it: a first line with the language count 4, then four names,
  // then four codes, then each text as its English key followed by its three translations. A table
  // of N texts therefore has 9 + 4N lines.
  void shippedTableIsComplete() {
    const QStringList lines = ReadLines(QString::fromLatin1(kTable));
    QCOMPARE(lines.value(0), QStringLiteral("4"));
    QCOMPARE((lines.size() - 1) % 4, 0);  // no incomplete group
    QCOMPARE(lines.mid(1, 4), QStringList({"English", "Deutsch", "Français", "Español"}));
    QCOMPARE(lines.mid(5, 4), QStringList({"en", "de", "fr", "es"}));
    // Every text has all three translations; English keys are unique.
    QSet<QString> keys;
    for (int i = 9; i + 3 < lines.size(); i += 4) {
      QVERIFY2(!keys.contains(lines[i]), qPrintable(lines[i]));
      keys.insert(lines[i]);
      for (int j = 1; j <= 3; ++j) QVERIFY2(!lines[i + j].isEmpty(), qPrintable(lines[i]));
    }
    // The template: the same keys and one more, empty language column with its placeholders.
    const QStringList tpl = ReadLines(QStringLiteral(VANTREL_SOURCE_DIR "/data/~transl.dt"));
    QCOMPARE(tpl.value(0), QStringLiteral("5"));
    QCOMPARE(tpl.value(5), QStringLiteral("[NEW_LANGUAGE_NAME]"));
    QCOMPARE(tpl.value(10), QStringLiteral("[NEW_LANGUAGE_CODE]"));
    QCOMPARE((tpl.size() - 11) / 5, keys.size());
  }

  void everyTranslatedTextOfTheSourceIsInTheTable() {
    // Keys() gives the English keys that init() loaded from the shipped table.
    const std::vector<std::string>& keys = GlobalTranslation().Keys();
    const QSet<QString> table = [&] {
      QSet<QString> s;
      for (const std::string& k : keys) s.insert(QString::fromStdString(k));
      return s;
    }();
    // Literal arguments of Tr(...) and Translate(...), and the arrays of texts that are
    // translated one by one (sort box items, panel headings).
    const QRegularExpression call(QString::fromLatin1(kCallPattern));
    int found = 0;
    QStringList missing;
    // Walks every .cpp and .h file under src, at any depth.
    QDirIterator it(QStringLiteral(VANTREL_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(f.readAll());
      // captured(1) is the literal's body between the quotes. It is unescaped before the lookup,
      // so Tr("a\"b") is looked up as a"b. Only calls whose single argument is one string literal
      // match; a call that passes a variable is not seen here.
      for (auto m = call.globalMatch(text); m.hasNext();) {
        const QString key = Unescape(m.next().captured(1));
        ++found;
        if (!table.contains(key)) missing << QFileInfo(path).fileName() + QStringLiteral(": ") + key;
      }
    }
    // The captions of the command table and the texts of the panel declarations.
    for (const vantrel::app::CommandDef& d : vantrel::app::CommandTable()) {
      // Captions in this form come from the pack's own texts, not from the table, so they are left
      // out.
      if (d.form == vantrel::app::CaptionForm::AutoEnhance) continue;  // the pack's own texts
      ++found;
      if (!table.contains(QString::fromLatin1(d.caption))) missing << QStringLiteral("actions: ") + QString::fromLatin1(d.caption);
    }
    // Each panel contributes its caption, every non-empty control label and every list item.
    // Controls marked packText are skipped like the pack captions above.
    for (const vantrel::PanelDecl& p : vantrel::AdjustmentPanels()) {
      QStringList texts{QString::fromLatin1(p.caption)};
      for (const vantrel::PanelControlDecl& c : p.controls) {
        if (c.packText) continue;
        if (c.label && *c.label) texts << QString::fromLatin1(c.label);
        for (const char* item : c.items) texts << QString::fromLatin1(item);
      }
      for (const QString& t : texts) {
        ++found;
        if (!table.contains(t)) missing << QStringLiteral("panels: ") + t;
      }
    }
    // A lower bound on the number of texts checked. If the pattern or the source path matched
    // nothing, missing would stay empty and the test would pass without checking anything.
    QVERIFY2(found > 60, qPrintable(QString::number(found)));
    for (const char* s : {"None", "File Name", "File Extension", "File Size", "Date of Creation",
                          "Date of Modification", "RAW", "Light", "Levels", "Tint", "Color Balance",
                          "Replace Color", "Color Curve", "Sepia", "Lens Corrections", "Rotate", "Crop"})
      if (!table.contains(QString::fromLatin1(s))) missing << QString::fromLatin1(s);
    // The names are joined one per line, so a failure lists every missing text at once.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
  }

  // German is switched on after init(). The box has no parent, so the QScopedPointer deletes it at
  // the end of the slot.
  void messageBoxSpeaksTheLanguage() {
    GlobalTranslation().SetCurrentCode("de");
    QScopedPointer<QMessageBox> box(vantrel::app::CreateTranslatedMessageBox(
        nullptr, QStringLiteral("x"), vantrel::app::MsgType::Confirmation,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll));
    QCOMPARE(box->windowTitle(), QStringLiteral("Bestätigen"));
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("Ja"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("Nein"));
    QCOMPARE(box->button(QMessageBox::NoToAll)->text(), QStringLiteral("Nein für alle"));
    // Pairs each remaining message type with the German window title it must show.
    struct Case {
      vantrel::app::MsgType type;
      const char* caption;
    };
    // Each type is checked for its title and for the caption of Cancel, which all three share.
    for (const Case& c : {Case{vantrel::app::MsgType::Warning, "Warnung"}, Case{vantrel::app::MsgType::Error, "Fehler"},
                          Case{vantrel::app::MsgType::Information, "Information"}}) {
      QScopedPointer<QMessageBox> b(vantrel::app::CreateTranslatedMessageBox(nullptr, QStringLiteral("x"), c.type,
                                                                             QMessageBox::Ok | QMessageBox::Cancel));
      QCOMPARE(b->windowTitle(), QString::fromUtf8(c.caption));
      QCOMPARE(b->button(QMessageBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    }
  }

  // The menu's entries follow the table's column order: 0 English, 1 Deutsch, 2 Français. Sort
  // index 4 is chosen before the switch, to show that the choice survives while its text is
  // translated again.
  void languageSwitchKeepsSelections() {
    Sandbox box;
    MainWindow w(box.paths);
    w.Browser().SortBox()->setCurrentIndex(4);
    QMenu* menu = w.LanguageMenu();
    menu->actions()[1]->trigger();  // Deutsch
    QCOMPARE(QString::fromStdString(GlobalTranslation().CurrentCode()), QStringLiteral("de"));
    QVERIFY(menu->actions()[1]->isChecked());
    QVERIFY(!menu->actions()[0]->isChecked());
    QCOMPARE(w.Browser().SortBox()->currentIndex(), 4);
    QCOMPARE(w.Browser().SortBox()->currentText(), QStringLiteral("Erstellungsdatum"));
    QCOMPARE(w.Action("ActionExportAllToFolder")->text(), QStringLiteral("Markierte Fotos exportieren..."));
    QCOMPARE(w.Action("ActionZoomFilter_None")->text(), QStringLiteral("Keine"));
    // Filter names such as this one are not passed through the translation, so they read the same
    // in every language.
    QCOMPARE(w.Action("ActionZoomFilter_5")->text(), QStringLiteral("Lanczos 3"));  // never translated
    QCOMPARE(w.Button("btNext_")->toolTip(), QStringLiteral("Nächstes Bild"));
    QCOMPARE(w.Button("btAutoEnhance2")->toolTip(), QStringLiteral("Auto-Optimierung (Tonwertzuordnung)"));
    QCOMPARE(w.Status()->MarkedText(), QStringLiteral("Markiert: 0 von 0"));
    menu->actions()[0]->trigger();  // English again
    QCOMPARE(w.Browser().SortBox()->currentText(), QStringLiteral("Date of Creation"));
    QCOMPARE(w.Button("btAutoEnhance2")->toolTip(), QStringLiteral("Auto-Enhance (Tone Mapping)"));
    QCOMPARE(w.Action("ActionExportAllToFolder")->text(), QStringLiteral("Export Marked Photos..."));
    // The code is saved with the other settings.
    menu->actions()[2]->trigger();
    // Writes the settings file in the sandbox in INI format; the QSettings below reads it back.
    w.SaveSettingsInRegistry();
    QCOMPARE(QSettings(box.paths.settingsFile, QSettings::IniFormat).value("CurrentLanguage").toString(),
             QStringLiteral("fr"));
  }

  // A stored code in another case still selects the table's column (index 1), but the pack matches
  // codes exactly and stays English.
  void storedCodeWithOtherCaseUsesTableButNotPack() {
    Sandbox box;
    // The settings folder must exist before QSettings can write the file into it.
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("CurrentLanguage", "DE");
    // LoadTranslation reads CurrentLanguage from the settings file and selects the matching column
    // of the table.
    vantrel::app::LoadTranslation(box.paths);
    QCOMPARE(GlobalTranslation().CurrentIndex(), 1);
    MainWindow w(box.paths);
    QCOMPARE(w.Action("ActionExit")->text(), QStringLiteral("Beenden"));
    // "DE" is not a pack code: the pack keeps English.
    QCOMPARE(w.Button("btAutoEnhance1")->toolTip(), QStringLiteral("Auto-Enhance (General)"));
    QVERIFY(w.LanguageMenu()->actions()[1]->isChecked());
  }

  // German was set before the load, yet with no table the current index falls back to 0, English.
  // The language menu then holds only a separator and the entry for adding a language.
  void missingTableGivesEnglishAndAnAddEntryOnly() {
    Sandbox box;
    box.paths.translationFile = box.dir.path() + QStringLiteral("/none/transl.dt");
    GlobalTranslation().SetCurrentCode("de");
    vantrel::app::LoadTranslation(box.paths);
    QCOMPARE(GlobalTranslation().CurrentIndex(), 0);
    MainWindow w(box.paths);
    QCOMPARE(w.Action("ActionExit")->text(), QStringLiteral("Exit"));
    const QList<QAction*> entries = w.LanguageMenu()->actions();
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries[0]->isSeparator());
    QCOMPARE(entries[1]->text(), QStringLiteral("Add Language..."));
  }
};

// The test includes widget headers, so QTEST_MAIN builds a QApplication, which the main window and
// the message boxes need.
QTEST_MAIN(TestTranslationUi)
#include "test_translation_ui.moc"
