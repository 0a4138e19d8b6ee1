// Exports: a page of the program's HTML help in the desktop's browser, and a debug view of an
// item model.
#include <QDialog>
#include <QFileInfo>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "TesTools.h"
#include "c_boundary.h"
#include "desktop_opener.h"
#include "testools/help_page.h"
#include "window_guard.h"

namespace {

// The debug window: a grid filling the window, of the size the family's form had.
constexpr int kDebugWindowWidth = 508, kDebugWindowHeight = 276;

}  // namespace

extern "C" {

bool ShowHelpPage(const char* helpFile, const char* page, const char* anchor) {
  using testools::boundary::TextIn;
  const testools::HelpPage location =
      testools::HelpPageLocation(testools::ProgramFolder(), TextIn(helpFile), TextIn(page), TextIn(anchor));
  if (!QFileInfo(QString::fromStdString(location.file)).isFile()) return false;
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(location.file));
  if (!location.anchor.empty()) url.setFragment(QString::fromStdString(location.anchor));
  // The desktop's opener starts the browser detached and reports at once whether it could.
  return testools::OpenOnDesktop(url);
}

int32_t ShowDebugDataSet(QAbstractItemModel* model) {
  if (!testools::boundary::WindowsCanBeShown()) return 0;  // no window shown
  QDialog form;
  form.setObjectName(QStringLiteral("Form1"));
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* grid = new QTableView(&form);
  grid->setObjectName(QStringLiteral("DBGrid1"));
  grid->setModel(model);
  layout->addWidget(grid);
  form.setWindowTitle(QString::number(model != nullptr ? model->rowCount() : 0));
  form.resize(kDebugWindowWidth, kDebugWindowHeight);
  return form.exec();
}

}  // extern "C"
