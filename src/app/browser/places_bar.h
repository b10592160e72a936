#pragma once
// Places above the folder tree: the user's home and Pictures folders one click away, as file
// dialogs and file managers offer them, however deep the tree has been opened.
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;

namespace vantrel::app {

class PlacesBar : public QWidget {
  Q_OBJECT
 public:
  struct Place {
    const char* objectName;
    const char* caption;  // English; translated
    QString folder;
  };
  PlacesBar(QString home, QString pictures, std::function<void(const QString&)> open, QWidget* parent = nullptr);

  void Translate();
  QToolButton* Button(const char* objectName) const;

 private:
  std::vector<Place> places_;
};

}  // namespace vantrel::app
