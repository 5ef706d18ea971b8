/*
 * Checks skarvo::MatchesFileMask against a table of names and masks, each paired with whether the
 * name should be listed. Qt Test pairs the two slots by the _data suffix: Matches_data fills the
 * rows, then Matches runs once for each of them. The rows pin that semicolons separate masks, that
 * case is ignored, that the whole name has to match, and that * and ? are wildcards while brackets
 * are plain characters.
 */
#include <QTest>

#include "app/file_mask.h"

class FileMaskTest : public QObject {
    Q_OBJECT

private slots:
    void Matches_data();
    void Matches();
};

void FileMaskTest::Matches_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("listed");

    const QString images = QStringLiteral("*.png;*.jpg;*.jpeg;*.bmp");
    QTest::newRow("png") << "icon.png" << images << true;
    QTest::newRow("upper-case extension") << "Photo.JPG" << images << true;
    QTest::newRow("mixed case") << "SHIP.PnG" << images << true;
    QTest::newRow("jpeg") << "a.jpeg" << images << true;
    QTest::newRow("bmp") << "logo.bmp" << images << true;
    QTest::newRow("text file") << "notes.txt" << images << false;
    // *.png would fit the first part of this name, but .bak is left over, so matching a part is
    // not enough.
    QTest::newRow("whole name must match") << "image.png.bak" << images << false;
    QTest::newRow("extension alone") << ".png" << images << true;
    QTest::newRow("no dot") << "png" << images << false;
    // Folding ASCII letters alone would fail here: Æ and Ø have to equal æ and ø.
    QTest::newRow("non-ASCII case") << QStringLiteral("ÆRØ.PNG") << QStringLiteral("ærø.png") << true;

    QTest::newRow("star matches nothing") << "ab"
                                          << "a*b" << true;
    QTest::newRow("star matches a run") << "a-x-y-b"
                                        << "a*b" << true;
    QTest::newRow("star needs the tail") << "a-x-y-bc"
                                         << "a*b" << false;
    // The b at index 2 is followed by X, not c, so the star has to stretch on and take XbX before
    // bc fits.
    QTest::newRow("star backtracks") << "aXbXbc"
                                     << "a*bc" << true;
    // The second star has to take the middle abc; trying that as the tail fails on c against d.
    QTest::newRow("several stars") << "abcabcabd"
                                   << "*abc*abd" << true;
    QTest::newRow("star in a name is literal only in the name") << "*xb"
                                                                << "*b" << true;
    QTest::newRow("question mark one") << "a1.png"
                                       << "a?.png" << true;
    QTest::newRow("question mark not none") << "a.png"
                                            << "a?.png" << false;
    QTest::newRow("question mark not two") << "a12.png"
                                           << "a?.png" << false;
    QTest::newRow("bracket is literal") << "[a].png"
                                        << "[a].png" << true;
    QTest::newRow("bracket is no class") << "a.png"
                                         << "[ab].png" << false;

    QTest::newRow("trailing separators dropped") << "x.bmp"
                                                 << "*.png;*.bmp;;" << true;
    QTest::newRow("empty pieces ignored") << "x.bmp"
                                          << ";;*.bmp" << true;
    QTest::newRow("empty mask lists nothing") << "x.bmp"
                                              << "" << false;
    QTest::newRow("separators only list nothing") << "x.bmp"
                                                  << ";;;" << false;
    QTest::newRow("empty name") << ""
                                << "*" << true;
    QTest::newRow("empty name needs a star") << ""
                                             << "?" << false;
}

void FileMaskTest::Matches() {
    QFETCH(QString, name);
    QFETCH(QString, mask);
    QFETCH(bool, listed);
    QCOMPARE(skarvo::MatchesFileMask(name, mask), listed);
}

QTEST_APPLESS_MAIN(FileMaskTest)
#include "file_mask_test.moc"
