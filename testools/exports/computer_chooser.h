#pragma once
// The computer chooser: the computers the resolver knows and those announced on the local
// network, plus a line for a name typed by hand.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace testools {

class TComputerChooser : public QDialog {
 public:
  TComputerChooser(QWidget* owner, const QString& title, const QStringList& computers, const QString& preselected);
  // The name typed or picked; empty when none.
  QString ChosenName() const;

  QListWidget* ComputerList = nullptr;
  QLineEdit* NameEdit = nullptr;
};

// Hosts of the resolver's database and, when a service browser is installed, those it finds
// within a bounded time.
QStringList KnownComputers();

}  // namespace testools
