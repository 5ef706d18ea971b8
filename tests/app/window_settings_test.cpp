// What the window keeps between runs, in a configuration folder of the test's own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/window_settings.h"
#include "tests/app/window_test_support.h"

using skarvo::ColourMode;
using skarvo::MaskType;
using skarvo::TForm1;
using skarvo::WindowSettings;

namespace {

// A window as the program starts it: the kept settings are read when it is made.
struct Run {
    // Form must stay the first member: Remembered is built with a reference to it, so it is made
    // after Form and destroyed before it. Swapping the two would hand over a window that does not
    // exist yet. Closing a Run's scope stands for leaving the program.
    TForm1 Form;
    WindowSettings Remembered{Form};
};

// The path is put together from the environment on each call, so it is right only after main has
// set XDG_CONFIG_HOME. With that variable unset it would start at the root of the file system.
QString SettingsFile() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/skarvo/skarvo-sprite-converter.ini"; }

// The closing slash matters: the tests compare this text exactly with what Files.Folder() and
// RecentFolders() return.
std::string FolderPath(const QTemporaryDir& folder) { return QDir(folder.path()).absolutePath().toStdString() + "/"; }

}  // namespace

class WindowSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void EverythingIsKeptAcrossARestart();
    void TheLastTenFoldersAreKeptLatestFirst();
    void APlaceAndSizeAreKept();
    void ABadSettingsFileGivesTheDefaults_data();
    void ABadSettingsFileGivesTheDefaults();
};

// Qt Test calls this before each test function and each data row, so no case starts with the
// settings of the one before. The result of remove is ignored because it is also false when there
// was no file; the check that follows decides.
void WindowSettingsTest::init() {
    QFile::remove(SettingsFile());
    QVERIFY(!QFile::exists(SettingsFile()));
}

void WindowSettingsTest::EverythingIsKeptAcrossARestart() {
    QTemporaryDir folder;
    QVERIFY(skarvo::test::SavePng(folder.filePath("a.png"), skarvo::test::Filled(2, 2, qRgba(1, 2, 3, 255))));
    // Declared outside the block because it is compared after the first window is gone.
    QByteArray columns;
    {
        Run first;
        QVERIFY(skarvo::test::SelectFolder(first.Form.DirTree, folder.path()) != nullptr);
        first.Form.CSourceButton.setChecked(true);
        first.Form.Mode16Button.setChecked(true);
        first.Form.DitherBox.setCurrentIndex(first.Form.DitherBox.findText("Ordered", Qt::MatchContains));
        // Checked before Solid is chosen, so that the choice finds a check mark to keep.
        first.Form.ShadowCheck.setChecked(true);
        // A click, unlike setChecked, also sends the clicked signal, as a user's choice would.
        first.Form.SolidButton.click();
        first.Form.SepBox.setChecked(true);
        first.Form.RLECheck.setChecked(false);
        first.Form.NameEdit.setText("hero");
        first.Form.FrameWidthEdit.setText("16");
        first.Form.FrameHeightEdit.setText("8");
        first.Form.SkipEmptyCheck.setChecked(true);
        first.Form.XOEdit.setText("-1");
        first.Form.YOEdit.setText("7");
        first.Form.Files.header()->resizeSection(0, 123);
        columns = first.Form.Files.header()->saveState();
    }
    // On disk, in words, not only in the process's own cache of the file.
    QFile written(SettingsFile());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    for (const char* line :
         {"ColourMode=16", "Dither=ordered", "Mask=solid", "OutputFormat=c", "Name=hero", "RLE=false"}) {
        // This looks for a piece of text, not a whole line: the section is not checked, and a
        // longer value with the same beginning would pass too. The second argument names the
        // missing entry when the check fails.
        QVERIFY2(text.contains(line), line);
    }
    Run second;
    const skarvo::ConversionSettings settings = second.Form.TakeSettings();
    QCOMPARE(settings.BinaryOutput, false);
    QCOMPARE(settings.ColourChoice, ColourMode::Mode16);
    QVERIFY(settings.Dither == skarvo::DitherKind::Ordered);
    QCOMPARE(settings.MaskChoice, MaskType::Solid);
    QCOMPARE(settings.UnderscoreSeparator, true);
    QCOMPARE(settings.RLECompression, false);
    QCOMPARE(settings.SpriteName, std::string("hero"));
    QCOMPARE(skarvo::FormatOf(settings), skarvo::OutputFormat::C);
    QCOMPARE(settings.FrameWidth, 16);
    QCOMPARE(settings.FrameHeight, 8);
    QVERIFY(settings.SkipEmptyFrames);
    QCOMPARE(settings.XOriginText, std::string("-1"));
    QCOMPARE(settings.YOriginText, std::string("7"));
    // Solid disables the shadow and keeps its check mark for Alpha.
    QVERIFY(!second.Form.ShadowCheck.isEnabled());
    QVERIFY(second.Form.ShadowCheck.isChecked());
    QCOMPARE(second.Form.Files.Folder(), FolderPath(folder));
    QCOMPARE(skarvo::test::RowNames(second.Form.Files), QStringList{"a.png"});
    QCOMPARE(second.Form.DirTree.currentItem()->text(0), QDir(folder.path()).dirName());
    QCOMPARE(second.Form.Files.header()->saveState(), columns);
}

void WindowSettingsTest::TheLastTenFoldersAreKeptLatestFirst() {
    // Held through pointers because a QTemporaryDir cannot be copied. The folders stay on disk
    // until the test ends, so the second run can still open them.
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (int i = 0; i < 12; ++i) {
        folders.push_back(std::make_unique<QTemporaryDir>());
    }
    std::vector<std::string> expected;
    {
        Run first;
        for (const auto& folder : folders) {
            QVERIFY(skarvo::test::SelectFolder(first.Form.DirTree, folder->path()) != nullptr);
        }
        // Shown again, a folder moves to the front rather than coming twice.
        QVERIFY(skarvo::test::SelectFolder(first.Form.DirTree, folders[5]->path()) != nullptr);
        expected.push_back(FolderPath(*folders[5]));
        // Counts down from the folder shown last and skips 5, which is already in front. With ten
        // places the order is 5, 11, 10, 9, 8, 7, 6, 4, 3, 2, so folders 0 and 1 drop out.
        for (int i = 11; expected.size() < WindowSettings::RecentCount; --i) {
            if (i != 5) expected.push_back(FolderPath(*folders[static_cast<std::size_t>(i)]));
        }
        QCOMPARE(first.Remembered.RecentFolders(), expected);
    }
    Run second;
    QCOMPARE(second.Remembered.RecentFolders(), expected);
    QCOMPARE(second.Form.Files.Folder(), expected.front());
    // Offered in the path field's list, and shown there.
    QCOMPARE(second.Form.PathBar.Box.count(), static_cast<int>(WindowSettings::RecentCount));
    // Index 9 is the last of the ten entries, here folder 2.
    QCOMPARE(second.Form.PathBar.Box.itemText(9), QString::fromStdString(expected.back()));
    QCOMPARE(second.Form.PathBar.Path(), QString::fromStdString(expected.front()));
    // Chosen from the list, a folder opens.
    second.Form.PathBar.Box.activated(3);
    // Entry 3 is folder 9 in the order above, not the folder already open, so the check cannot
    // pass unless the signal opened something.
    QCOMPARE(second.Form.Files.Folder(), expected[3]);
}

void WindowSettingsTest::APlaceAndSizeAreKept() {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    const QPoint place = available.topLeft() + QPoint(37, 41);
    QSize size;
    {
        Run first;
        first.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.Form));
        first.Form.move(place);
        // A window system may carry out a move or resize later, so the check is repeated until it
        // holds or times out. Leaving the block earlier could keep the old geometry.
        QTRY_COMPARE(first.Form.pos(), place);
        // Taller than the window came up, so a second run that merely used its starting size would
        // fail.
        size = first.Form.size() + QSize(0, 40);
        first.Form.resize(size);
        QTRY_COMPARE(first.Form.size(), size);
    }
    Run second;
    second.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second.Form));
    QCOMPARE(second.Form.pos(), place);
    QCOMPARE(second.Form.size(), size);
}

void WindowSettingsTest::ABadSettingsFileGivesTheDefaults_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the first byte is zero and would otherwise end the data at once.
    // Twelve counts the eleven bytes written here and the literal's own closing zero.
    QTest::newRow("not text") << QByteArray("\x00\xff\xfe[[[\x01=\n\x80\x81", 12);
    QTest::newRow("values out of range") << QByteArray(
        "[Options]\nOutputFormat=pdf\nColourMode=24\nMask=chroma\nSeparator=maybe\nRLE=0\nShadow=yes\n"
        "[Window]\nListColumns=@ByteArray(xyz)\nPlace=@ByteArray(\\x1\\x2)\nFolder=@ByteArray(/no/such/folder/)\n"
        "[RecentFolders]\nsize=99999\n1\\Path=relative\n");
    // The values here are stored as another type than expected. /tmp/ normally exists, so Folder
    // has to be refused for its form, not because the folder is missing.
    QTest::newRow("wrong types") << QByteArray(
        "[Options]\nOutputFormat=1\nColourMode=@ByteArray(16)\nMask=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n"
        "Name=@ByteArray(x)\n[Window]\nFolder=/tmp/\n");
}

// A missing or damaged file or value: the window starts as it does the first time.
void WindowSettingsTest::ABadSettingsFileGivesTheDefaults() {
    QFETCH(QByteArray, contents);
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    // The file has to be in place before the Run is made, since the settings are read at that
    // moment.
    QVERIFY(skarvo::test::WriteBytes(SettingsFile(), contents));
    Run bad;
    // A bare window without a WindowSettings, so the expected values come from the form itself and
    // need no update here when a default changes.
    TForm1 defaults;
    const skarvo::ConversionSettings settings = bad.Form.TakeSettings();
    const skarvo::ConversionSettings expected = defaults.TakeSettings();
    QCOMPARE(settings.BinaryOutput, expected.BinaryOutput);
    QCOMPARE(settings.ColourChoice, expected.ColourChoice);
    QCOMPARE(settings.MaskChoice, expected.MaskChoice);
    QCOMPARE(settings.UnderscoreSeparator, expected.UnderscoreSeparator);
    QCOMPARE(settings.RLECompression, expected.RLECompression);
    QCOMPARE(settings.ShadowEnabled, expected.ShadowEnabled);
    QCOMPARE(settings.SpriteName, expected.SpriteName);
    QCOMPARE(bad.Form.ShadowCheck.isChecked(), false);
    QCOMPARE(bad.Form.Files.Folder(), std::string());
    QVERIFY(bad.Remembered.RecentFolders().empty());
    QCOMPARE(bad.Form.Files.header()->saveState(), defaults.Files.header()->saveState());
}

int main(int argc, char* argv[]) {
    // Before the application reads where the user's configuration lives.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    WindowSettingsTest test;
    // The result is the number of failed tests, so the program exits with zero only when all
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "window_settings_test.moc"
