#pragma once
// Names as a German telephone book lists them (DIN 5007: umlauts with their base letter, ß as ss,
// letter case only between otherwise equal names), and the same names in the order they are stored in.
#include <QList>
#include <QStringList>

namespace lbtest {

inline const QStringList &germanOrderedNames()
{
    static const QStringList names{
        QStringLiteral("Ångström"),        QStringLiteral("Apotheke Übelacker"),
        QStringLiteral("Apotheke Wolf"),   QStringLiteral("Ärztliche Praxis"),
        QStringLiteral("dental-labor Hoffmann"), QStringLiteral("elektro Schmitz"),
        QStringLiteral("Mueller"),         QStringLiteral("müller"),
        QStringLiteral("Müller"),          QStringLiteral("Ölhandel Lange"),
        QStringLiteral("Oz"),              QStringLiteral("sanitär plus"),
        QStringLiteral("Strasse"),         QStringLiteral("Straße"),
        QStringLiteral("Zahnarztpraxis")};
    return names;
}

// Indexes into germanOrderedNames() in storing order: byte order and storing order both differ from
// the expected one.
inline const QList<int> &germanNamesStoringOrder()
{
    static const QList<int> order{14, 3, 9, 11, 1, 4, 12, 8, 0, 13, 5, 2, 7, 10, 6};
    return order;
}

} // namespace lbtest
