// The window's settings across real restarts of the program: started, closed
// through the window manager as a user closes it, started again. Runs under
// Xvfb with openbox, the mouse and keys driven by xdotool.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Starts the window, waits until it shows, closes it with Alt+F4 and waits
// until the program has ended.
bool StartAndClose(const QString& config, const QStringList& arguments) {
    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    window.setProcessEnvironment(environment);
    window.start(QStringLiteral(SKARVO_WINDOW_PROGRAM), arguments);
    if (!window.waitForStarted()) return false;
    const QString id = Run(QStringLiteral(SKARVO_XDOTOOL),
                           {"search", "--sync", "--onlyvisible", "--name", "Skarvo sprite converter v"})
                           .section(u'\n', 0, 0);
    if (id.isEmpty()) return false;
    Run(QStringLiteral(SKARVO_XDOTOOL), {"windowactivate", "--sync", id, "key", "alt+F4"});
    return window.waitForFinished(30000) && window.exitStatus() == QProcess::NormalExit && window.exitCode() == 0;
}

}  // namespace

class X11RestartTest : public QObject {
    Q_OBJECT

private slots:
    void SettingsOutliveTheProgram();
};

void X11RestartTest::SettingsOutliveTheProgram() {
    QTemporaryDir config;
    QTemporaryDir folder;
    const QString file = config.path() + "/skarvo/skarvo-sprite-converter.ini";
    const QString path = QDir(folder.path()).absolutePath() + "/";
    // The window manager runs once it marks the root window.
    QTRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"),
                             20000);

    // First run: the folder given is kept when the window closes.
    QVERIFY(StartAndClose(config.path(), {folder.path()}));
    {
        const QSettings kept(file, QSettings::IniFormat);
        QCOMPARE(kept.value("Window/Folder").toByteArray(), QFile::encodeName(path));
        QCOMPARE(kept.value("Options/Mask").toString(), QString("alpha"));
    }
    // Options set while the program is not running, as a second run would have left them.
    {
        QSettings kept(file, QSettings::IniFormat);
        kept.setValue("Options/Mask", "solid");
        kept.setValue("Options/ColourMode", "16");
        kept.setValue("Options/Name", "hero");
    }
    // Second run, with nothing given: it starts as it was left, and leaves it so.
    QVERIFY(StartAndClose(config.path(), {}));
    const QSettings kept(file, QSettings::IniFormat);
    QCOMPARE(kept.value("Options/Mask").toString(), QString("solid"));
    QCOMPARE(kept.value("Options/ColourMode").toString(), QString("16"));
    QCOMPARE(kept.value("Options/Name").toString(), QString("hero"));
    QCOMPARE(kept.value("Window/Folder").toByteArray(), QFile::encodeName(path));
}

QTEST_GUILESS_MAIN(X11RestartTest)
#include "x11_restart_test.moc"
