#pragma once
// Word lists for generated test data: German names, firms, places and work descriptions.
#include <QString>
#include <QStringList>
#include <QVector>

namespace lb::bench::words {

struct Town {
    QString plz;
    QString name;
    QString areaCode;
};

const QStringList &firstNamesMale();
const QStringList &firstNamesFemale();
// Surnames, some with umlauts, some starting with Ä/Ö/Ü, some with a lower-case particle ("von Bergen").
const QStringList &surnames();
// "%1" is a surname: "%1 Haustechnik GmbH", "Autohaus %1", "Öko-Energie %1 GmbH", "bau-team %1 GmbH", ...
const QStringList &firmPatterns();
// "%1" is a town: "Stadtwerke %1", "Ärztehaus %1", "netzwerk %1 e.V.", ...
const QStringList &townFirmPatterns();
const QStringList &streets();
const QVector<Town> &towns();
// Contact roles, at most 14 characters.
const QStringList &roles();
// Work descriptions: objects, what was done, optional closing remarks.
const QStringList &workObjects();
const QStringList &workActions();
const QStringList &workRemarks();
const QStringList &notes();
// Project titles: topics and places ("Netzwerkumbau", "Lager").
const QStringList &projectTopics();
const QStringList &projectPlaces();
const QStringList &monthNames();

// A name as part of an e-mail address or domain: lower case, umlauts spelt out, only a-z, 0-9 and '-'.
QString asciiSlug(const QString &s);

} // namespace lb::bench::words
