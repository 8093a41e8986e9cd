#include "core/data/Codec.h"

#include <QStringDecoder>
#include <QtTest>

using namespace lb;

class TstCodec : public QObject {
    Q_OBJECT
private slots:
    void bothWays_data();
    void bothWays();
    void allBytesRoundTrip();
    void unrepresentable_data();
    void unrepresentable();
};

void TstCodec::bothWays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("umlauts") << QByteArray("\xE4\xF6\xFC\xDF\xC4\xD6\xDC")
                             << QString::fromUtf8("äöüßÄÖÜ");
    QTest::newRow("typographic") << QByteArray("\x84\x93\x96\x85\x9F")
                                 << QString::fromUtf8("„“–…Ÿ");
    QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                     << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("latin-1 half") << QByteArray("a\xA0\xA7\xFF") << QString::fromUtf8("a\u00A0§ÿ");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstCodec::bothWays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromWin1252(bytes), text);
    QCOMPARE(ToWin1252(text), bytes);
}

void TstCodec::allBytesRoundTrip()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWin1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(ToWin1252(text), all);

    // Against ICU's table where it is available; the five undefined bytes are ours.
    QStringDecoder icu("windows-1252");
    if (!icu.isValid())
        QSKIP("no windows-1252 decoder in this Qt build");
    const QString reference = icu.decode(all);
    QCOMPARE(reference.size(), 256);
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        QVERIFY2(text.at(b) == reference.at(b), qPrintable(QString::number(b, 16)));
    }
}

void TstCodec::unrepresentable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("greek") << QString::fromUtf8("Ωmega") << QByteArray("?mega");
    QTest::newRow("surrogate pair is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    // U+0080 has no byte: 0x80 is the euro sign.
    QTest::newRow("C1 control of the euro byte") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TstCodec::unrepresentable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToWin1252(text), bytes);
}

QTEST_APPLESS_MAIN(TstCodec)
#include "tst_codec.moc"
