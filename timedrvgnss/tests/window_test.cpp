// The module's window offscreen, fed through a pty: displays, exchange log, coordinates,
// position test, modem lines, buttons, and the window's life.
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>

#include "timedrvgnss/project_library.h"
#include "window_support.h"

using namespace gnss_window_test;
using gnss_test::Sentence;

namespace {

// Each test builds a fresh fixture, so the pty, scratch folder and library are new every time; a
// test must call Open, or repeat its steps by hand, before it uses form.
class Form : public WindowOnPty {};

// Every cell that a new window must show as "------" before any sentence arrives; the first test
// checks each one.
const char* kCellNames[] = {"SyncPanelMoment", "SyncPanelDelta", "SyncPanelDeltaMax", "pnlTimeDSR", "pnlTimeCTS",
                            "RMCPanelInData", "RMCPanelTime", "RMCPanelZV", "GSAPanelMoment", "GSAPanelPDOP",
                            "GSAPanelS1", "GSAPanelSG12", "LatitudePanel1", "LongitudePanel2", "LengthPanel",
                            "MaxTestLengthPanel", "PercentTestPanel", "TestTimeLabel", "TestCountLabel", "idPOLabel",
                            "VerPOLabel", "MD5POLabel"};

const std::string kRmc = "GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";

}  // namespace

TEST_F(Form, OpensAsAnMdiChildWithEveryCellUnfilledAndFreesItselfOnClose) {
  Open("life", "");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(shell.area->subWindowList().size(), 1);
  EXPECT_EQ(form->Frame()->windowTitle().toStdString(), "Синхронизация NMEA-0183 (" + pty.slavePath + ")");
  // Open writes bAutoStart=1, so the port is already open when the window appears and the button
  // offers to stop.
  EXPECT_EQ(form->btnStart->text().toStdString(), "Останов");  // the port was open already
  for (const char* name : kCellNames) EXPECT_EQ(CellText(name), "------") << name;

  Feed(Sentence(kRmc));
  EXPECT_EQ(CellText("idPOLabel"), "Tavor-3_firware_v3.0");
  EXPECT_EQ(CellText("VerPOLabel"), "3.0");
  EXPECT_EQ(CellText("MD5POLabel"), "ae81ecf2324e07f6133f3000ec1c8fd1");
  EXPECT_EQ(CellText("RMCPanelTime"), "12:35:19.000");

  form->Frame()->close();  // the operator closes it
  // Closing only posts a deferred delete; sending the posted events runs it, and only after that
  // does the library report no window.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(library->Window(), nullptr);
  EXPECT_TRUE(shell.area->subWindowList().isEmpty());
  // The new window comes through WindowUi::CreateWindow, which replaces ui.form, so form has to be
  // read again.
  library->ExecuteCommand(1);  // a fresh window
  form = ui.form;
  ASSERT_NE(library->Window(), nullptr);
  EXPECT_EQ(CellText("RMCPanelTime"), "------");
  EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
  // The first call has a window and a port to close and returns -1; the second finds nothing open
  // and returns 0.
  EXPECT_EQ(library->CloseLibrary(), -1);  // closes window and port
  EXPECT_EQ(library->Window(), nullptr);
  EXPECT_EQ(library->CloseLibrary(), 0);
}

// This test builds the library by hand so that displayMode is set before the window is created;
// the ini has no Port and no bAutoStart, so the port stays closed.
TEST_F(Form, IsATopLevelWindowWhenTheShellRunsAsABar) {
  folder = scratch.New("bar");
  ini = folder / "Tempora.ini";
  gnss_test::WriteIni(ini, "[TimeDrvGnss]\n");
  host = std::make_unique<gnss_test::FakeHost>(ini.string());
  host->displayMode = 1;
  library = std::make_unique<timedrvgnss::TProjectLibrary>(host.get(), &ui);
  library->ExecuteCommand(1);
  form = ui.form;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->Frame(), form);
  EXPECT_TRUE(shell.area->subWindowList().isEmpty());
  EXPECT_EQ(form->btnStart->text().toStdString(), "Старт");  // the port is closed
  EXPECT_EQ(form->windowTitle().toStdString(), "Синхронизация NMEA-0183");
  form->showMinimized();
  // A second command reuses the same form (ui.form is unchanged) and restores it instead of
  // creating another.
  library->ExecuteCommand(1);  // brings it back
  EXPECT_FALSE(form->isMinimized());
  EXPECT_EQ(ui.form, form);
}

TEST_F(Form, ExchangeLogKeepsTheLast200LinesAndClears) {
  Open("log", "");
  std::string chunk;
  for (int n = 1; n <= 201; ++n) {
    chunk += Sentence("GPTXT,line," + std::to_string(n));
    if (chunk.size() > 800 || n == 201) Feed(std::exchange(chunk, std::string()));  // whole sentences per write
  }
  const QStringList lines = LogLines();
  ASSERT_EQ(lines.size(), 200);
  EXPECT_TRUE(lines.last().contains("GPTXT,mark,")) << lines.last().toStdString();
  EXPECT_FALSE(form->Memo1->toPlainText().contains("GPTXT,line,1*"));  // the oldest went
  EXPECT_TRUE(lines.first().contains(" > GPTXT,line,")) << lines.first().toStdString();
  form->ClearLog();
  EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
}

TEST_F(Form, ShowsPositionDistanceAndRunsThePositionTest) {
  Open("coordinates", "");
  Feed(Sentence(kRmc));
  EXPECT_EQ(CellText("LatitudePanel1"), "48° 07' 02.3\" N");
  EXPECT_EQ(CellText("LatitudePanel2"), "48.1173000000");
  EXPECT_EQ(CellText("LongitudePanel1"), "11° 31' 00.0\" E");  // "#00": at least two digits
  EXPECT_EQ(CellText("LongitudePanel2"), "11.5166666667");
  EXPECT_EQ(CellText("RMCPanelHZV"), "Север");
  EXPECT_EQ(form->Cell("RMCPanelHZV")->toolTip().toStdString(), "N");
  EXPECT_EQ(CellText("LengthPanel"), "------");  // no control point

  // Starting without a control point asks for one.
  std::string message;
  // The callback is queued with a zero timer, so it runs inside the message box's own event loop;
  // it has to be armed before the click that opens the box.
  OnNextModal([&](QWidget* box) {
    message = static_cast<QMessageBox*>(box)->text().toStdString();
    static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
  });
  form->TestStartClicked();
  EXPECT_EQ(message, "Задайте координаты контрольной точки!!!");
  EXPECT_TRUE(form->CoorditateTestStartButton->isEnabled());

  // Before any GSA the PDOP cell reads "------": a running test meets a conversion error.
  form->ControlPointLat->setText("48.1173");
  form->TestStartClicked();  // only the latitude: the test runs, but no distance is computed
  EXPECT_FALSE(form->CoorditateTestStartButton->isEnabled());
  EXPECT_FALSE(form->ControlPointLat->isEnabled());
  EXPECT_TRUE(form->CoorditateTestStopButton->isEnabled());
  Feed(Sentence(kRmc));
  // Exactly one conversion error is expected: "------" fails to parse once for the one RMC that
  // arrives while the test runs.
  EXPECT_TRUE(LogLines().filter("'------' is not a valid floating point value").size() == 1)
      << form->Memo1->toPlainText().toStdString();

  // The test counts the RMC that follows a GSA with PDOP 1.8 but not the one after PDOP 4.0, so
  // the count stays "------" until the second feed brings 2.
  Feed(Sentence("GPGSA,A,3,05,12,,,,,,,,,,,4.0,1.0,1.5") + Sentence(kRmc));  // PDOP 4: not counted
  EXPECT_EQ(CellText("TestCountLabel"), "------");
  Feed(Sentence("GPGSA,A,3,05,12,,,,,,,,,,,1.8,1.0,1.5") + Sentence(kRmc) + Sentence(kRmc));
  EXPECT_EQ(CellText("TestCountLabel"), "2");
  EXPECT_EQ(CellText("MaxTestLengthPanel"), "0.0 м");
  EXPECT_EQ(CellText("PercentTestPanel"), "100.0 %");
  EXPECT_EQ(CellText("TestTimeLabel").size(), 8u);
  form->TestStopClicked();
  EXPECT_TRUE(form->CoorditateTestStartButton->isEnabled());
  EXPECT_EQ(CellText("TestCountLabel"), "2");  // results stay

  // The control point on the current point: distance 0.
  form->CurrentPointClicked();
  EXPECT_EQ(form->ControlPointLon->text().toStdString(), "11.5166666667");
  Feed(Sentence("GPRMC,123520.00,A,4807.000,N,01131.000,E,,,230394,,"));
  form->CurrentPointClicked();
  Feed(Sentence("GPRMC,123521.00,A,4807.000,N,01131.000,E,,,230394,,"));
  EXPECT_EQ(CellText("LengthPanel"), "0.0 м");
  // One arc minute of latitude, 48°07' to 48°08', gives 1853.2 m.
  Feed(Sentence("GPRMC,123522.00,A,4808.000,N,01131.000,E,,,230394,,"));  // one minute north
  EXPECT_EQ(CellText("LengthPanel"), "1853.2 м");

  // A test that counts misses: 5 m allowed, the point is 1853 m away.
  form->MaxTestCoordinateEdit->setValue(5);
  form->TestStartClicked();
  // With 5 m allowed, the fix at 4808.000 misses and the one at 4807.000 hits: 2 counted, 1 of 2
  // gives 50.0 %, and the maximum is 1853.2 m.
  Feed(Sentence("GPRMC,123523.00,A,4808.000,N,01131.000,E,,,230394,,") +
       Sentence("GPRMC,123524.00,A,4807.000,N,01131.000,E,,,230394,,"));
  EXPECT_EQ(CellText("TestCountLabel"), "2");
  EXPECT_EQ(CellText("PercentTestPanel"), "50.0 %");
  EXPECT_EQ(CellText("MaxTestLengthPanel"), "1853.2 м");

  // An empty position field: one error line, the cells before it keep their texts.
  const int before = LogLines().size();
  Feed(Sentence("GPRMC,123525.00,V,,,,,,,230394,,"));
  // The sentence adds one line, its parse error another and the marker a third.
  EXPECT_EQ(LogLines().size(), before + 3);  // the sentence, its error line, the marker
  EXPECT_EQ(CellText("RMCPanelState"), "Недостоверно");
}

TEST_F(Form, ShowsSettingsOfTheClockWithSignAndRefusalsInTheLog) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 11, 59, 57, 750), 1000);
  platform::ScopedClock scoped(clock);
  Open("sync", "bSynchroMode=1\nHourOffset=0\nTimeDiscret=0\n");
  // The clock reads 11:59:57.750 against the RMC's 12:00:00.000, 2.25 s behind, which the cell
  // shows with a leading "- ".
  Feed(Sentence("GPRMC,120000.00,A,,,,,,,010327,,"));  // computer 2.25 s behind
  EXPECT_EQ(CellText("SyncPanelMoment"), "12:00:00.000");
  EXPECT_EQ(CellText("SyncPanelDelta"), "- 00:00:02.250");
  EXPECT_EQ(CellText("SyncPanelDeltaMax"), "- 00:00:02.250");
  EXPECT_EQ(form->Cell("SyncPanelDeltaMax")->toolTip().toStdString(), "Зафиксировано: 01.03.2027 12:00:00.000");
  clock.Advance(1000);
  // After the advance the clock is set to 12:00:02 against an RMC naming 12:00:01: 1 s ahead with
  // no sign, and the maximum keeps the larger 2.25 s.
  clock.SetNow(platform::EncodeDateTime(2027, 3, 1, 12, 0, 2, 0));
  Feed(Sentence("GPRMC,120001.00,A,,,,,,,010327,,"));  // 1 s ahead: smaller than the maximum
  EXPECT_EQ(CellText("SyncPanelDelta"), "00:00:01.000");
  EXPECT_EQ(CellText("SyncPanelDeltaMax"), "- 00:00:02.250");

  clock.Advance(1000);
  Feed(Sentence("GPRMC,120000.00,A,,,,,,,150707,,"));  // a rolled-over receiver date
  EXPECT_EQ(LogLines().filter("дата приемника раньше даты сборки").size(), 1);
}

TEST_F(Form, StartButtonReportsAPortThatDoesNotOpenToTheShell) {
  Open("start", "");
  EXPECT_EQ(form->btnStart->text().toStdString(), "Останов");
  form->StartClicked();  // stop
  EXPECT_EQ(form->btnStart->text().toStdString(), "Старт");
  EXPECT_FALSE(library->Port.IsOpen());
  library->Port.SetDeviceName("/nonexistent/gps");
  // The failed open goes to shell.log, yet the caption still turns to "Останов", and the next
  // click returns it to "Старт".
  form->StartClicked();
  EXPECT_EQ(form->btnStart->text().toStdString(), "Останов");  // keeps the caption
  ASSERT_EQ(shell.log.size(), 1u);
  EXPECT_NE(shell.log[0].find("Error accessing specified device"), std::string::npos) << shell.log[0];
  form->StartClicked();
  EXPECT_EQ(form->btnStart->text().toStdString(), "Старт");
}

TEST_F(Form, ShowsTheMomentOfADsrChange) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 250), 1000);
  platform::ScopedClock scoped(clock);
  auto line = std::make_shared<comm_test::FakeLine>();
  // DSR starts cleared, so the Toggle below raises it and counts as one change, shown as "(1)".
  line->lines &= ~TIOCM_DSR;
  Open("dsr", "", comm_test::FakeFactory(line));
  ASSERT_TRUE(library->Port.IsOpen());
  line->Toggle(TIOCM_DSR);
  // The cell changes only once Qt events are pumped, so the test waits up to 3 s; the time shown
  // is the fake clock's 12:00:00.250.
  ASSERT_TRUE(test_support::PumpUntil([&] { return CellText("pnlTimeDSR") != "------"; }, 3000));
  EXPECT_EQ(CellText("pnlTimeDSR"), "12:00:00.250(1)");
  EXPECT_EQ(CellText("pnlTimeCTS"), "------");
}
