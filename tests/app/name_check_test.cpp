// The Name field, checked as it is typed by the command line's rule.
#include <QTemporaryDir>
#include <QTest>

#include "app/Main.h"
#include "app/name_check.h"
#include "tests/app/window_test_support.h"

using skarvo::NameVerdict;
using skarvo::OutputFormat;
using Kind = skarvo::NameVerdict::Kind;

// Tests the verdict on a sprite name twice: by calling CheckName with rows of settings, then by
// typing into the window's Name field. Qt Test runs TheRule once for each row that TheRule_data
// adds. The metatype declarations let Kind and OutputFormat be stored in those rows and taken out
// again by QFETCH. The window test follows one name from refused to fine to a warning, and checks
// the Convert button at each stage.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(OutputFormat)

class NameCheckTest : public QObject {
    Q_OBJECT

private slots:
    void TheRule_data();
    void TheRule();
    void TheFieldSaysSoAsItIsTyped();
};

void NameCheckTest::TheRule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<int>("files");
    QTest::addColumn<Kind>("is");
    QTest::addColumn<QString>("reasonHas");
    QTest::newRow("blank") << "" << OutputFormat::Asm << 7 << Kind::Fine << "";
    QTest::newRow("a label") << "sp_hero" << OutputFormat::Asm << 1 << Kind::Fine << "";
    QTest::newRow("not a label") << "hero!" << OutputFormat::Asm << 1 << Kind::Refused << "\"!\"";
    QTest::newRow("a space") << "my hero" << OutputFormat::Asm << 1 << Kind::Refused << "my hero";
    // Seven assembler files that share a name only draw a warning, while the same name and count
    // in the C row below are refused.
    QTest::newRow("seven assembler files") << "sp_hero" << OutputFormat::Asm << 7 << Kind::Warning
                                           << "7 files are selected: each of their assembler files will declare "
                                              "sp_hero.";
    QTest::newRow("seven C files") << "sp_hero" << OutputFormat::C << 7 << Kind::Refused << "clash";
    QTest::newRow("one C file") << "sp_hero" << OutputFormat::C << 1 << Kind::Fine << "";
    QTest::newRow("binary") << "sp_hero" << OutputFormat::Binary << 1 << Kind::Warning << "only for assembler";
}

void NameCheckTest::TheRule() {
    QFETCH(QString, name);
    QFETCH(OutputFormat, format);
    QFETCH(int, files);
    QFETCH(Kind, is);
    QFETCH(QString, reasonHas);
    skarvo::ConversionSettings settings;
    skarvo::SetFormat(settings, format);
    settings.SpriteName = name.toStdString();
    const NameVerdict verdict = skarvo::CheckName(settings, files);
    QCOMPARE(verdict.Is, is);
    QVERIFY2(verdict.Reason.contains(reasonHas), qPrintable(verdict.Reason));
    // A reason goes with a warning or a refusal and with nothing else, so a refusal without words
    // fails here, as does a fine name that carries some.
    QCOMPARE(verdict.Reason.isEmpty(), is == Kind::Fine);
}

// A name the assembler cannot read was refused only after Convert, once per file.
void NameCheckTest::TheFieldSaysSoAsItIsTyped() {
    QTemporaryDir temp;
    QVERIFY(skarvo::test::SavePng(temp.filePath("a.png"), skarvo::test::Filled(2, 2, qRgba(1, 2, 3, 255))));
    QVERIFY(skarvo::test::SavePng(temp.filePath("b.png"), skarvo::test::Filled(2, 2, qRgba(1, 2, 3, 255))));
    skarvo::TForm1 form;
    QVERIFY(skarvo::test::SelectFolder(form.DirTree, temp.path()) != nullptr);
    skarvo::test::RowNamed(form.Files, "a.png")->setSelected(true);
    form.AssemblyButton.click();
    // The keys arrive one at a time, so the field holds "x" and then "x!"; the "!" is what gets
    // the name refused.
    QTest::keyClicks(&form.NameEdit, "x!");
    QCOMPARE(form.NameCheck().Is, Kind::Refused);
    QVERIFY(!form.ConvertButton.isEnabled());
    // Both texts are compared with the verdict's own reason, so rewording it does not break this
    // test.
    QCOMPARE(form.NameEdit.toolTip(), form.NameCheck().Reason);
    QCOMPARE(form.StatusBar.currentMessage(), form.NameCheck().Reason);
    QTest::keyClick(&form.NameEdit, Qt::Key_Backspace);
    QCOMPARE(form.NameEdit.text(), QString("x"));
    QCOMPARE(form.NameCheck().Is, Kind::Fine);
    QVERIFY(form.ConvertButton.isEnabled());
    QVERIFY(form.NameEdit.toolTip().isEmpty());
    // A second file selected: a warning, and Convert still converts.
    skarvo::test::RowNamed(form.Files, "b.png")->setSelected(true);
    // Two files now share the name "x" in assembler output, the same case as the row with seven
    // files.
    QCOMPARE(form.NameCheck().Is, Kind::Warning);
    QVERIFY(form.ConvertButton.isEnabled());
}

QTEST_MAIN(NameCheckTest)
#include "name_check_test.moc"
