/*
 * Builds the GNSS module window: a button row, four tabs of read-only label cells, and the
 * exchange log. Each cell is registered in cells_ under its object name, so the update methods the
 * core calls (ShowSentence, ShowSynchronisation, DsrChanged, CtsChanged) write to cells by name
 * through SetCell. ShowSentence logs each sentence and sends RMC and GSA sentences to their views.
 * The coordinate view then reads its inputs back from the cells those views just filled.
 * OpenGnssForm places the form in an MDI sub-window or a top-level window and records that frame.
 * Detach tells the library once that the window is gone, whether the window ends through Close or
 * is deleted on close.
 */
#include "timedrvgnss_window/gnss_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "timedrvgnss/date_text.h"
#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/project_library.h"
#include "timedrvgnss/window_texts.h"
#include "timedrvgnss_window/com_settings_dialog.h"

namespace timedrvgnss_window {

using timedrvgnss::kNotFilled;

namespace {

// The client size is used twice: the constructor resizes to it, and OpenGnssForm grows the
// sub-window so the form inside gets this size.
constexpr int kClientWidth = 869;
constexpr int kClientHeight = 576;
// The Start button's text also records its state: StartClicked compares it with kStart to choose
// between starting and stopping.
constexpr const char* kStart = "Старт";
constexpr const char* kStop = "Останов";
// Upper limit of the deviation spin box, in metres, with 5 m as the starting value.
constexpr int kMaxDeviationLimitM = 1000000;
constexpr int kInitialDeviationM = 5;

// Converts with an explicit length, so the whole byte string is taken as UTF-8.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toStdString(); }

// Returns the group box and hands back its grid through the reference. Callers reuse one grid
// pointer across several groups.
QGroupBox* Group(const QString& title, QGridLayout*& grid) {
  auto* box = new QGroupBox(title);
  grid = new QGridLayout(box);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  return box;
}

}  // namespace

// The Build methods must run before the connect calls below, because they create
// CurrentPointButton and the test buttons that those calls dereference.
TForm1::TForm1(timedrvgnss::TProjectLibrary& library, IHostApplication* app) : library_(&library), app_(app) {
  setObjectName("Form1");
  setWindowTitle(timedrvgnss::kButtonCaption);
  resize(kClientWidth, kClientHeight);

  auto* top = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  btnStart = new QPushButton(kStart);
  btnStart->setObjectName("btnStart");
  btn3 = new QPushButton("Настройки");
  btn3->setObjectName("btn3");
  buttons->addWidget(btnStart);
  buttons->addWidget(btn3);
  buttons->addStretch();
  top->addLayout(buttons);

  Tabs = new QTabWidget;
  Tabs->addTab(BuildSyncTab(), "Синхронизация");
  Tabs->addTab(BuildGsaTab(), "GSA пакеты");
  Tabs->addTab(BuildCoordinatesTab(), "Координаты");
  Tabs->addTab(BuildSoftwareTab(), "Сведения о ПО");
  top->addWidget(Tabs, 3);

  top->addWidget(new QLabel("Журнал обмена COM-порта"));
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The log is capped at kExchangeLogLines blocks, and QPlainTextEdit drops the oldest lines once
  // the cap is reached.
  Memo1->setMaximumBlockCount(timedrvgnss::kExchangeLogLines);
  Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    menu.addAction("Очистить журнал", this, &TForm1::ClearLog);
    menu.exec(Memo1->mapToGlobal(at));
  });
  top->addWidget(Memo1, 2);

  connect(btnStart, &QPushButton::clicked, this, &TForm1::StartClicked);
  connect(btn3, &QPushButton::clicked, this, &TForm1::SettingsClicked);
  connect(CurrentPointButton, &QPushButton::clicked, this, &TForm1::CurrentPointClicked);
  connect(CoorditateTestStartButton, &QPushButton::clicked, this, &TForm1::TestStartClicked);
  connect(CoorditateTestStopButton, &QPushButton::clicked, this, &TForm1::TestStopClicked);

  // If the port is already open when the window opens, the button shows Stop and the title names
  // the device, so the button's state text matches the port.
  if (library.Port.IsOpen()) {
    btnStart->setText(kStop);
    setWindowTitle(Q(std::string(timedrvgnss::kButtonCaption) + " (" + library.Port.DeviceName() + ")"));
  }
}

// A window deleted on close reaches the library through this destructor.
TForm1::~TForm1() { Detach(); }

// The flag makes this run once. Close calls it and then deletes the frame, which runs the
// destructor and calls it a second time; without the flag WindowClosed would be reported twice.
void TForm1::Detach() {
  if (detached_) return;
  detached_ = true;
  if (library_) library_->WindowClosed();
}

// The caption goes in column, and the cell goes in column + 1 spanning span columns. An empty
// caption adds no label. A repeated name replaces the earlier entry in cells_. The cell is
// returned so the caller can adjust it, for example its width.
QLabel* TForm1::AddCell(QGridLayout* grid, int row, int column, const QString& caption, const QString& name, int span) {
  if (!caption.isEmpty()) grid->addWidget(new QLabel(caption), row, column);
  auto* cell = new QLabel(kNotFilled);
  cell->setObjectName(name);
  cell->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  cell->setMinimumWidth(90);
  cell->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(cell, row, column + 1, 1, span);
  cells_.insert(name, cell);
  return cell;
}

QWidget* TForm1::BuildSyncTab() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  QGridLayout* g = nullptr;
  left->addWidget(Group("Установлено время", g));
  AddCell(g, 0, 0, "", "SyncPanelMoment");
  left->addWidget(Group("Рассинхронизация", g));
  AddCell(g, 0, 0, "За последний сеанс", "SyncPanelDelta");
  AddCell(g, 1, 0, "Максимальная", "SyncPanelDeltaMax");
  auto* lines = new QWidget;
  g = new QGridLayout(lines);
  AddCell(g, 0, 0, "Изменение сигнала DSR", "pnlTimeDSR");
  AddCell(g, 1, 0, "Изменение сигнала CTS", "pnlTimeCTS");
  left->addWidget(lines);
  left->addStretch();
  layout->addLayout(left, 1);

  // The RMC group gets stretch 2 against 1 for the left column.
  layout->addWidget(Group("RMC пакеты", g), 2);
  const std::pair<const char*, const char*> rows[] = {
      {"Дата ЭВМ", "RMCPanelInData"},
      {"Время ЭВМ", "RMCPanelInTime"},
      {"Дата приемника", "RMCPanelDate"},
      {"Время UTC", "RMCPanelTime"},
      {"Навигационная система", "RMCPanelSystem"},
      {"Состояние", "RMCPanelState"},
      {"Скорость над поверхностью в узлах", "RMCPanelSpeed"},
      {"Направление курса в градусах", "RMCPanelKurs"},
  };
  int row = 0;
  // These rows span grid columns 1–2. Latitude and longitude use one column for the value and
  // place the hemisphere cell at column 3, because AddCell puts a cell one column right of the
  // column it is given.
  for (const auto& [caption, name] : rows) AddCell(g, row++, 0, caption, name, 2);
  AddCell(g, row, 0, "Широта местоположения", "RMCPanelH");
  AddCell(g, row++, 2, "", "RMCPanelHZV");
  AddCell(g, row, 0, "Долгота местоположения", "RMCPanelD");
  AddCell(g, row++, 2, "", "RMCPanelDZV");
  AddCell(g, row, 0, "Магнитное склонение в градусах", "RMCPanelSklon");
  // The caption is added by hand, and the cell is added with an empty caption, so it sits in
  // column 1 and spans two columns.
  g->addWidget(new QLabel("Запад/Восток"), row + 1, 0);
  AddCell(g, row + 1, 0, "", "RMCPanelZV", 2);
  return page;
}

// The seven info rows fill grid columns 0–1, and the GPS and GLONASS boxes stack in column 2, four
// rows each.
QWidget* TForm1::BuildGsaTab() {
  QGridLayout* g = nullptr;
  auto* box = Group("Факторы точности и активные спутники", g);
  const std::pair<const char*, const char*> rows[] = {
      {"Время последнего приема", "GSAPanelMoment"}, {"Навигационная система", "GSAPanelSystem"},
      {"Настройки режима", "GSAPanelSelMode"},       {"Текущий режим", "GSAPanelMode"},
      {"Фактор PDOP", "GSAPanelPDOP"},                {"Фактор HDOP", "GSAPanelHDOP"},
      {"Фактор VDOP", "GSAPanelVDOP"}};
  int row = 0;
  for (const auto& [caption, name] : rows) AddCell(g, row++, 0, caption, name);
  QGridLayout* gps = nullptr;
  QGridLayout* glonass = nullptr;
  auto* gpsBox = Group("Спутники GPS", gps);
  auto* glonassBox = Group("Спутники ГЛОНАСС", glonass);
  for (int k = 1; k <= timedrvgnss::kGsaSatelliteRows; ++k) {
    // Six satellites per column, and each satellite takes two grid columns (number and cell). For
    // example, k = 7 gives r = 0 and c = 2, so its number goes in column 2 and its cell in column
    // 3.
    const int r = (k - 1) % 6, c = (k - 1) / 6 * 2;
    AddCell(gps, r, c, QString::number(k), QString("GSAPanelS%1").arg(k))->setMinimumWidth(40);
    AddCell(glonass, r, c, QString::number(k), QString("GSAPanelSG%1").arg(k))->setMinimumWidth(40);
  }
  g->addWidget(gpsBox, 0, 2, 4, 1);
  g->addWidget(glonassBox, 4, 2, 4, 1);
  g->setColumnStretch(2, 1);
  return box;
}

QWidget* TForm1::BuildCoordinatesTab() {
  QGridLayout* g = nullptr;
  auto* box = Group("Координаты местоположения", g);
  QGridLayout* current = nullptr;
  g->addWidget(Group("Текущая точка", current), 0, 0);
  AddCell(current, 0, 0, "Широта", "LatitudePanel1");
  // The second latitude and longitude cells land in column 3. CurrentPointClicked copies their
  // text into the control point fields.
  AddCell(current, 0, 2, "", "LatitudePanel2");
  AddCell(current, 1, 0, "Долгота", "LongitudePanel1");
  AddCell(current, 1, 2, "", "LongitudePanel2");

  QGridLayout* control = nullptr;
  g->addWidget(Group("Контрольная точка", control), 1, 0);
  control->addWidget(new QLabel("Широта"), 0, 0);
  ControlPointLat = new QLineEdit;
  ControlPointLat->setObjectName("ControlPointLat");
  control->addWidget(ControlPointLat, 0, 1);
  control->addWidget(new QLabel("Долгота"), 1, 0);
  ControlPointLon = new QLineEdit;
  ControlPointLon->setObjectName("ControlPointLon");
  control->addWidget(ControlPointLon, 1, 1);
  CurrentPointButton = new QPushButton("Текущие координаты");
  CurrentPointButton->setObjectName("CurrentPointButton");
  control->addWidget(CurrentPointButton, 0, 2, 2, 1);
  auto* distance = new QWidget;
  auto* distanceGrid = new QGridLayout(distance);
  distanceGrid->setContentsMargins(0, 0, 0, 0);
  AddCell(distanceGrid, 0, 0, "Расстояние", "LengthPanel");
  g->addWidget(distance, 2, 0);
  g->setRowStretch(3, 1);
  g->setColumnStretch(1, 1);

  QGridLayout* test = nullptr;
  g->addWidget(Group("Проверка точности позиционирования", test), 0, 2, 3, 1);
  test->addWidget(new QLabel("Предельное отклонение (м)"), 0, 0);
  MaxTestCoordinateEdit = new QSpinBox;
  MaxTestCoordinateEdit->setObjectName("MaxTestCoordinateEdit");
  MaxTestCoordinateEdit->setRange(1, kMaxDeviationLimitM);
  MaxTestCoordinateEdit->setValue(kInitialDeviationM);
  test->addWidget(MaxTestCoordinateEdit, 0, 1);
  CoorditateTestStartButton = new QPushButton(kStart);
  CoorditateTestStartButton->setObjectName("CoorditateTestStartButton");
  CoorditateTestStopButton = new QPushButton("Стоп");
  CoorditateTestStopButton->setObjectName("CoorditateTestStopButton");
  // Stop starts disabled. TestStartClicked and TestStopClicked keep it enabled only while a test
  // runs.
  CoorditateTestStopButton->setEnabled(false);
  test->addWidget(CoorditateTestStartButton, 1, 0);
  test->addWidget(CoorditateTestStopButton, 1, 1);
  AddCell(test, 2, 0, "Максимальное расстояние", "MaxTestLengthPanel");
  AddCell(test, 3, 0, "Процент попаданий", "PercentTestPanel");
  AddCell(test, 4, 0, "Длительность теста:", "TestTimeLabel");
  AddCell(test, 5, 0, "Измерений:", "TestCountLabel");
  test->setRowStretch(6, 1);
  return box;
}

QWidget* TForm1::BuildSoftwareTab() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  idPOLabelCaption_ = new QLabel("Идентификационное наименование ПО :");
  // The caption is watched by eventFilter, so a double-click on it refreshes the identification
  // cells.
  idPOLabelCaption_->installEventFilter(this);
  g->addWidget(idPOLabelCaption_, 0, 0);
  const char* names[] = {"idPOLabel", "VerPOLabel", "MD5POLabel"};
  const char* captions[] = {"", "Номер версии ПО :", "Цифровой идентификатор (контрольная сумма md5) :"};
  // Row 0 passes an empty caption because its caption label was already added above as
  // idPOLabelCaption_.
  for (int i = 0; i < 3; ++i) AddCell(g, i, 0, captions[i], names[i]);
  g->setRowStretch(3, 1);
  return page;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed to the base class, so the double-click is observed rather than
  // consumed.
  if (watched == idPOLabelCaption_ && event->type() == QEvent::MouseButtonDblClick) RefreshSoftwareIdentification();
  return QWidget::eventFilter(watched, event);
}

void TForm1::SetCell(const QString& name, const std::string& text) {
  // Unknown names are ignored. The names accessed below through cells_[...] are all registered by
  // the Build methods.
  if (QLabel* cell = cells_.value(name)) cell->setText(Q(text));
}

void TForm1::ShowSentence(const std::string& displayText) {
  // One receipt time is used for both the log line and the view, so both show the same moment.
  const platform::DateTime receipt = platform::Now();
  Memo1->appendPlainText(Q(timedrvgnss::ExchangeLogLine(receipt, displayText)));
  const std::string type = timedrvgnss::SentenceType(displayText);
  if (type == "RMC") {
    // RMC cells must be filled before ShowCoordinates, because it reads their text and hemisphere
    // tooltips as input. It also takes PDOP from the last GSA shown.
    ShowRmc(timedrvgnss::RmcView(displayText, receipt));
    ShowCoordinates();
  } else if (type == "GSA") {
    // GsaView writes into the member gsa_, which lasts between sentences, and ShowGsa shows its
    // current contents. Other sentence types are only logged.
    timedrvgnss::GsaView(displayText, receipt, gsa_);
    ShowGsa();
  }
  RefreshSoftwareIdentification();
}

void TForm1::ShowRmc(const timedrvgnss::TRmcDisplay& d) {
  SetCell("RMCPanelInData", d.InData);
  SetCell("RMCPanelInTime", d.InTime);
  SetCell("RMCPanelSystem", d.System);
  SetCell("RMCPanelTime", d.Time);
  SetCell("RMCPanelState", d.State);
  SetCell("RMCPanelH", d.H);
  SetCell("RMCPanelHZV", d.HZV);
  // Hemisphere hints are kept as tooltips, and ShowCoordinates reads them back as LatitudeHint and
  // LongitudeHint.
  cells_["RMCPanelHZV"]->setToolTip(Q(d.HZVHint));
  SetCell("RMCPanelD", d.D);
  SetCell("RMCPanelDZV", d.DZV);
  cells_["RMCPanelDZV"]->setToolTip(Q(d.DZVHint));
  SetCell("RMCPanelSpeed", d.Speed);
  SetCell("RMCPanelKurs", d.Kurs);
  SetCell("RMCPanelDate", d.Date);
  SetCell("RMCPanelSklon", d.Sklon);
  SetCell("RMCPanelZV", d.ZV);
}

void TForm1::ShowGsa() {
  SetCell("GSAPanelMoment", gsa_.Moment);
  SetCell("GSAPanelSystem", gsa_.System);
  SetCell("GSAPanelSelMode", gsa_.SelMode);
  SetCell("GSAPanelMode", gsa_.Mode);
  SetCell("GSAPanelPDOP", gsa_.PDOP);
  SetCell("GSAPanelHDOP", gsa_.HDOP);
  SetCell("GSAPanelVDOP", gsa_.VDOP);
  for (int k = 1; k <= timedrvgnss::kGsaSatelliteRows; ++k) {
    // Satellite k is shown from element k − 1 of the S and SG arrays.
    SetCell(QString("GSAPanelS%1").arg(k), gsa_.S[static_cast<size_t>(k - 1)]);
    SetCell(QString("GSAPanelSG%1").arg(k), gsa_.SG[static_cast<size_t>(k - 1)]);
  }
}

// The coordinate view works from the displayed texts rather than from parsed values, together with
// the control point fields and the deviation limit. Update may return an error text, which goes to
// the log after the cells are refreshed.
void TForm1::ShowCoordinates() {
  timedrvgnss::TCoordinatesInput in;
  in.Latitude = S(cells_["RMCPanelH"]->text());
  in.LatitudeHint = S(cells_["RMCPanelHZV"]->toolTip());
  in.Longitude = S(cells_["RMCPanelD"]->text());
  in.LongitudeHint = S(cells_["RMCPanelDZV"]->toolTip());
  in.ControlLat = S(ControlPointLat->text());
  in.ControlLon = S(ControlPointLon->text());
  in.State = S(cells_["RMCPanelState"]->text());
  in.Pdop = S(cells_["GSAPanelPDOP"]->text());
  in.MaxDeviationM = MaxTestCoordinateEdit->value();
  const auto error = coordinates_.Update(in, platform::Now());
  const timedrvgnss::TCoordinatesDisplay& d = coordinates_.Display();
  SetCell("LatitudePanel1", d.LatitudePanel1);
  SetCell("LatitudePanel2", d.LatitudePanel2);
  SetCell("LongitudePanel1", d.LongitudePanel1);
  SetCell("LongitudePanel2", d.LongitudePanel2);
  SetCell("LengthPanel", d.LengthPanel);
  SetCell("MaxTestLengthPanel", d.MaxTestLengthPanel);
  SetCell("PercentTestPanel", d.PercentTestPanel);
  SetCell("TestTimeLabel", d.TestTimeLabel);
  SetCell("TestCountLabel", d.TestCountLabel);
  if (error) Memo1->appendPlainText(Q(*error));
}

void TForm1::ShowSynchronisation(platform::DateTime maxDelta, platform::DateTime delta, platform::DateTime maxDeltaTime,
                                 platform::DateTime target) {
  SetCell("SyncPanelMoment", timedrvgnss::FormatMoment(timedrvgnss::kTimeMsFormat, target));
  SetCell("SyncPanelDelta", timedrvgnss::DeltaText(delta));
  SetCell("SyncPanelDeltaMax", timedrvgnss::DeltaText(maxDelta));
  // The tooltip on the maximum gives the moment that maximum was reached.
  cells_["SyncPanelDeltaMax"]->setToolTip(Q(timedrvgnss::MaxDeltaHint(maxDeltaTime)));
}

// Each modem-line change is shown with the time it was noticed and the line's new state.
void TForm1::DsrChanged(bool on) { SetCell("pnlTimeDSR", timedrvgnss::ModemLineText(platform::Now(), on)); }
void TForm1::CtsChanged(bool on) { SetCell("pnlTimeCTS", timedrvgnss::ModemLineText(platform::Now(), on)); }

void TForm1::SetCaption(const std::string& caption) {
  // An MDI sub-window has its own title, so both titles are set. When the frame is the form
  // itself, the same title is simply set twice.
  if (frame_) frame_->setWindowTitle(Q(caption));
  setWindowTitle(Q(caption));
}

void TForm1::AddLogLine(const std::string& line) {
  // The " ! " separator marks library messages apart from received sentence lines.
  Memo1->appendPlainText(Q(timedrvgnss::FormatMoment(timedrvgnss::kMomentFormat, platform::Now()) + " ! " + line));
}

void TForm1::Activate() {
  // frame_ is a QPointer and becomes null once the frame is deleted, so this call then does
  // nothing.
  if (!frame_) return;
  // A minimised window is restored. Otherwise it is shown, raised and given focus.
  if (frame_->isMinimized()) {
    frame_->showNormal();
  } else {
    frame_->show();
    frame_->raise();
    frame_->activateWindow();
  }
}

void TForm1::Close() {
  // Called by the library (CloseLibrary, unloading), never from the window's own handlers: the
  // window goes at once, so none of its code can run after the library file is unloaded.
  Detach();
  // Deleting the frame also deletes the form, either as the sub-window's child or as the frame
  // itself. The destructor's Detach then returns early because of the flag.
  delete frame_.data();
}

// On Start, the button becomes Stop before the library starts. An exception from Start goes to the
// host's HandleException, and with no host it is dropped.
void TForm1::StartClicked() {
  if (btnStart->text() == kStart) {
    btnStart->setText(kStop);
    try {
      library_->Start();
    } catch (...) {
      if (app_) app_->HandleException(std::current_exception());
    }
  } else {
    btnStart->setText(kStart);
    library_->StopReception();
  }
}

// The dialog lives on the stack and runs modally. Only after Ok does the button revert to Start,
// before Apply runs. An error from Apply, such as a speed that is not a whole number, goes to the
// host.
void TForm1::SettingsClicked() {
  TCOMSettings dialog(*library_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  btnStart->setText(kStart);
  try {
    dialog.Apply();
  } catch (...) {
    if (app_) app_->HandleException(std::current_exception());
  }
}

void TForm1::ClearLog() { Memo1->clear(); }

void TForm1::CurrentPointClicked() {
  ControlPointLat->setText(cells_["LatitudePanel2"]->text());
  ControlPointLon->setText(cells_["LongitudePanel2"]->text());
}

void TForm1::TestStartClicked() {
  // StartTest refuses when the control point texts cannot serve as a test point. In that case a
  // message is shown and nothing is locked.
  if (!coordinates_.StartTest(S(ControlPointLat->text()), S(ControlPointLon->text()), platform::Now())) {
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), timedrvgnss::kNoControlPoint, QMessageBox::Ok, this);
    box.exec();
    return;
  }
  // The control point, the limit and Start stay locked while a test runs, so its inputs cannot
  // change mid-test.
  for (QWidget* w : std::initializer_list<QWidget*>{CoorditateTestStartButton, ControlPointLat, ControlPointLon,
                                                    MaxTestCoordinateEdit, CurrentPointButton})
    w->setEnabled(false);
  CoorditateTestStopButton->setEnabled(true);
  // Only the test cells are refreshed so the new test's starting figures show at once.
  const timedrvgnss::TCoordinatesDisplay& d = coordinates_.Display();
  SetCell("MaxTestLengthPanel", d.MaxTestLengthPanel);
  SetCell("PercentTestPanel", d.PercentTestPanel);
  SetCell("TestTimeLabel", d.TestTimeLabel);
  SetCell("TestCountLabel", d.TestCountLabel);
}

void TForm1::TestStopClicked() {
  // Stopping unlocks the same controls that starting locked.
  coordinates_.StopTest();
  for (QWidget* w : std::initializer_list<QWidget*>{CoorditateTestStartButton, ControlPointLat, ControlPointLon,
                                                    MaxTestCoordinateEdit, CurrentPointButton})
    w->setEnabled(true);
  CoorditateTestStopButton->setEnabled(false);
}

// Also runs after every sentence and on a double-click of the caption.
void TForm1::RefreshSoftwareIdentification() {
  SetCell("idPOLabel", timedrvgnss::kSoftwareName);
  SetCell("VerPOLabel", timedrvgnss::kSoftwareVersion);
  SetCell("MD5POLabel", timedrvgnss::kSoftwareMd5);
}

timedrvgnss::IGnssWindow* OpenGnssForm(timedrvgnss::TProjectLibrary& library, IHostApplication* app) {
  auto* form = new TForm1(library, app);
  QMdiArea* area = app ? app->MdiArea() : nullptr;
  // Mode 1 selects the top-level path even when an MDI area exists.
  const bool appBar = library.HostDisplayMode() == 1;
  QWidget* frame = form;
  if (area && !appBar) {
    QMdiSubWindow* sub = area->addSubWindow(form);
    // Closing either frame deletes it. For a sub-window that also deletes the form, whose
    // destructor notifies the library.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    // An empty icon replaces the sub-window's default icon.
    sub->setWindowIcon(QIcon());
    frame = sub;
  } else {
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowFlag(Qt::Window);
  }
  form->frame_ = frame;
  frame->show();
  // The frame's size minus the form's size is the sub-window decoration, so adding the client size
  // gives the form the intended size. For example, a 900×620 frame around an 880×580 form has
  // 20×40 of decoration, so the frame becomes 889×616. A top-level form was already sized in its
  // constructor.
  if (frame != form) frame->resize(frame->size() - form->size() + QSize(kClientWidth, kClientHeight));
  return form;
}

}  // namespace timedrvgnss_window
