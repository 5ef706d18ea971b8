// What a screen reader hears of the window, read through Qt's accessibility
// interface, and what the keyboard reaches.
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>

#include "app/Main.h"

using skarvo::TForm1;

namespace {

// Asks the way a screen reader does, through the interface Qt makes for the widget. A widget
// without one gives a marker text, which then shows as the actual value in a failed comparison.
QString Said(QWidget& control, QAccessible::Text text) {
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&control);
    return reader != nullptr ? reader->text(text) : QStringLiteral("(no interface)");
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void EveryControlHasAName();
    void TheFieldsAreToldApart_data();
    void TheFieldsAreToldApart();
    void GroupsAndConvertHaveMnemonics_data();
    void GroupsAndConvertHaveMnemonics();
};

// The tree, the list and the preview had no name at all.
void AccessibilityTest::EveryControlHasAName() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList unnamed;
    // Only descendants of ClientArea are found here, so the path box is added by hand.
    QList<QWidget*> controls = form.ClientArea.findChildren<QWidget*>();
    controls << &form.PathBar.Box;
    for (QWidget* control : controls) {
        // What takes the focus counts as a control; the preview counts whatever its focus policy.
        // Widgets without an object name and Qt's own inner ones, whose names begin with qt_, are
        // passed over.
        const bool isControl = control->focusPolicy() != Qt::NoFocus || control == &form.Img;
        if (!isControl || control->objectName().isEmpty() || control->objectName().startsWith(u"qt_")) continue;
        if (Said(*control, QAccessible::Name).isEmpty()) unnamed << control->objectName();
    }
    // The names are gathered first, so one failed run lists every control that lacks one.
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(Said(form.DirTree, QAccessible::Name), QString("Folders"));
    QCOMPARE(Said(form.Files, QAccessible::Name), QString("Images"));
    QCOMPARE(Said(form.Img, QAccessible::Name), QString("Preview"));
    QVERIFY(!Said(form.Files, QAccessible::Description).isEmpty());
}

// field is the widget's object name, by which findChild looks it up; name is what a screen reader
// must say for it.
void AccessibilityTest::TheFieldsAreToldApart_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("name") << "NameEdit"
                          << "Sprite name";
    QTest::newRow("x") << "XOEdit"
                       << "Origin x";
    QTest::newRow("y") << "YOEdit"
                       << "Origin y";
    QTest::newRow("path") << "PathBox"
                          << "Folder";
    QTest::newRow("frame width") << "FrameWidthEdit"
                                 << "Frame width";
    QTest::newRow("frame height") << "FrameHeightEdit"
                                  << "Frame height";
}

// All three fields read as "Sprite data".
void AccessibilityTest::TheFieldsAreToldApart() {
    QFETCH(QString, field);
    QFETCH(QString, name);
    TForm1 form;
    auto* control = form.findChild<QWidget*>(field);
    // Ends the test on a misspelt or renamed object, before the pointer is used.
    QVERIFY(control != nullptr);
    QCOMPARE(Said(*control, QAccessible::Name), name);
    QVERIFY(!Said(*control, QAccessible::Description).isEmpty());
}

// lands is the object name of the widget that must hold the focus after Alt with the key; the key
// travels as an int and is cast back.
void AccessibilityTest::GroupsAndConvertHaveMnemonics_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("lands");
    QTest::newRow("Output format") << int(Qt::Key_O) << "BinaryButton";
    QTest::newRow("Colour mode") << int(Qt::Key_M) << "Mode32Button";
    QTest::newRow("Mask") << int(Qt::Key_K) << "AlphaButton";
    QTest::newRow("Extras") << int(Qt::Key_E) << "RLECheck";
    QTest::newRow("Sprite data") << int(Qt::Key_D) << "NameEdit";
    QTest::newRow("Folder") << int(Qt::Key_F) << "PathBox";
}

// There were no mnemonics: Alt with a group's letter reaches the group.
void AccessibilityTest::GroupsAndConvertHaveMnemonics() {
    QFETCH(int, key);
    QFETCH(QString, lands);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // No row expects the tree, so a focus found on the expected widget was moved there by the key.
    form.DirTree.setFocus();
    QTest::keyClick(&form, static_cast<Qt::Key>(key), Qt::AltModifier);
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), lands);
    // Alt+C presses Convert once it can convert.
    form.ConvertButton.setEnabled(true);
    // The spy must be listening before the key goes down, as it counts only later signals.
    QSignalSpy clicked(&form.ConvertButton, &QPushButton::clicked);
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    // A mnemonic shows the press before it clicks.
    QVERIFY(clicked.wait(5000));
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
