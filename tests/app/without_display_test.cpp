// The window's program and scripts/run where there is no display, as on a
// server or in CI.
#include <QProcess>
#include <QTest>

#include "base/version.h"

namespace {

struct Run {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Without a display, or with only the one variable given naming one.
Run RunWithoutDisplay(const QString& program, const QStringList& arguments, const QString& variable = {},
                      const QString& display = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* unset : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(unset));
    }
    if (!variable.isEmpty()) environment.insert(variable, display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // scripts/run would spend minutes building before it found out.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class WithoutDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void HelpAndVersionNeedNoDisplay_data();
    void HelpAndVersionNeedNoDisplay();
    void TheWindowSaysItNeedsADisplay();
    void AnUnknownOptionIsAUsageError_data();
    void AnUnknownOptionIsAUsageError();
    void TheWindowNamesADisplayItCannotOpen_data();
    void TheWindowNamesADisplayItCannotOpen();
    void RunSaysSoBeforeBuilding();
};

void WithoutDisplayTest::HelpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << "--help"
                            << "Usage: skarvo-sprite-converter [OPTIONS] [FOLDER | FILE...]\n";
    QTest::newRow("-h") << "-h"
                        << "Usage: skarvo-sprite-converter [OPTIONS] [FOLDER | FILE...]\n";
    QTest::newRow("--version") << "--version"
                               << QString("skarvo-sprite-converter %1\n").arg(QLatin1String(skarvo::Version));
}

// Qt was started first, and aborted for want of a display.
void WithoutDisplayTest::HelpAndVersionNeedNoDisplay() {
    QFETCH(QString, argument);
    QFETCH(QString, start);
    const Run run = RunWithoutDisplay(QStringLiteral(SKARVO_WINDOW_PROGRAM), {argument});
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Out.startsWith(start), qPrintable(run.Out));
    QCOMPARE(run.Err, QString());
}

// Qt's own abort said "Reinstalling the application may fix this problem"
// and ended with exit status 134.
void WithoutDisplayTest::TheWindowSaysItNeedsADisplay() {
    const Run run = RunWithoutDisplay(QStringLiteral(SKARVO_WINDOW_PROGRAM), {});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Err.count(u'\n'), 1);
    QVERIFY2(run.Err.endsWith(u'\n') && run.Err.contains("needs a display") && run.Err.contains("DISPLAY") &&
                 run.Err.contains("WAYLAND_DISPLAY"),
             qPrintable(run.Err));
}

void WithoutDisplayTest::AnUnknownOptionIsAUsageError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << QStringList{"--recursive"} << 2
                             << "skarvo-sprite-converter: unknown option '--recursive'\n"
                                "Try 'skarvo-sprite-converter --help' for more information.\n";
    QTest::newRow("missing path") << QStringList{"/no/such/sprites"} << 1
                                  << "skarvo-sprite-converter: /no/such/sprites: no such file or folder\n";
}

// Refused before the display is looked for; the options went to Qt unseen.
void WithoutDisplayTest::AnUnknownOptionIsAUsageError() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Run run = RunWithoutDisplay(QStringLiteral(SKARVO_WINDOW_PROGRAM), arguments);
    QCOMPARE(run.ExitCode, status);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Err, error);
}

void WithoutDisplayTest::TheWindowNamesADisplayItCannotOpen_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("display");
    QTest::newRow("X") << "DISPLAY"
                       << ":77";
    QTest::newRow("Wayland") << "WAYLAND_DISPLAY"
                             << "wayland-77";
}

// A display that no server answers for: Qt warned, then aborted with exit
// status 134, asking to reinstall the application.
void WithoutDisplayTest::TheWindowNamesADisplayItCannotOpen() {
    QFETCH(QString, variable);
    QFETCH(QString, display);
    const Run run = RunWithoutDisplay(QStringLiteral(SKARVO_WINDOW_PROGRAM), {}, variable, display);
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Err, QString("skarvo-sprite-converter: cannot open the display %1\n").arg(display));
}

void WithoutDisplayTest::RunSaysSoBeforeBuilding() {
    const Run run = RunWithoutDisplay(QStringLiteral(SKARVO_SOURCE_DIR "/scripts/run"), {});
    QCOMPARE(run.ExitCode, 1);
    QCOMPARE(run.Out, QString());
    QVERIFY2(run.Err.contains("needs a display") && run.Err.contains("xvfb-run -a scripts/run"), qPrintable(run.Err));
}

QTEST_GUILESS_MAIN(WithoutDisplayTest)
#include "without_display_test.moc"
