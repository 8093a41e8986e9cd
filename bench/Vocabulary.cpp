/*
 * Supplies fixed German word lists and a helper that turns a name into the form used in mail
 * addresses and domains. Each list is a function-local static, built on the first call and then
 * handed out by const reference, so nothing is rebuilt and no initialisation order between source
 * files matters. Picking entries and filling the "%1" patterns is left to the callers, who can
 * pass the resulting text through asciiSlug(). That helper keeps no state, and its letter cases
 * cover the non-ASCII letters that occur in the lists, so a new entry with another accented letter
 * would lose that letter in its slug.
 */
#include "bench/Vocabulary.h"

namespace lb::bench::words {

const QStringList &firstNamesMale()
{
    // C++ initialises a local static once, even when several threads make the first call together.
    // The entries are reached by position, so inserting a name in the middle shifts the index of
    // those after it; appending leaves existing indexes alone.
    static const QStringList l{
        QStringLiteral("Andreas"), QStringLiteral("Bernd"), QStringLiteral("Christian"), QStringLiteral("Dieter"),
        QStringLiteral("Erik"), QStringLiteral("Frank"), QStringLiteral("Günter"), QStringLiteral("Hans"),
        QStringLiteral("Ingo"), QStringLiteral("Jürgen"), QStringLiteral("Klaus"), QStringLiteral("Lars"),
        QStringLiteral("Markus"), QStringLiteral("Norbert"), QStringLiteral("Oliver"), QStringLiteral("Peter"),
        QStringLiteral("Ralf"), QStringLiteral("Stefan"), QStringLiteral("Thomas"), QStringLiteral("Uwe"),
        QStringLiteral("Volker"), QStringLiteral("Werner"), QStringLiteral("Jörg"), QStringLiteral("Björn"),
        QStringLiteral("Mehmet"), QStringLiteral("Lukas"), QStringLiteral("Felix"), QStringLiteral("Tobias"),
        QStringLiteral("Sören"), QStringLiteral("Maximilian"),
    };
    // The reference stays valid until statics are destroyed at program exit. Callers share this
    // one list, and const keeps them from changing it for each other.
    return l;
}

// Kept apart from the male names and of a different length (28 against 30), so an index drawn for
// one list may be out of range in the other. Take the bound from the list actually used.
const QStringList &firstNamesFemale()
{
    static const QStringList l{
        QStringLiteral("Anna"), QStringLiteral("Birgit"), QStringLiteral("Claudia"), QStringLiteral("Doris"),
        QStringLiteral("Elke"), QStringLiteral("Franziska"), QStringLiteral("Gabriele"), QStringLiteral("Heike"),
        QStringLiteral("Ines"), QStringLiteral("Julia"), QStringLiteral("Katrin"), QStringLiteral("Lena"),
        QStringLiteral("Monika"), QStringLiteral("Nicole"), QStringLiteral("Petra"), QStringLiteral("Renate"),
        QStringLiteral("Sabine"), QStringLiteral("Tanja"), QStringLiteral("Ursula"), QStringLiteral("Vanessa"),
        QStringLiteral("Jana"), QStringLiteral("Bärbel"), QStringLiteral("Jördis"), QStringLiteral("Ayşe"),
        QStringLiteral("Sophie"), QStringLiteral("Hannah"), QStringLiteral("Marie"), QStringLiteral("Dörte"),
    };
    return l;
}

// Several entries differ by a letter or two (Meyer, Meier, Maier, Mayer; Schmidt, Schmitt,
// Schmid), so a search by prefix such as "Schmi" finds more than one. Plain code-point order puts
// "von Bergen" after "Zimmermann" and "Öztürk" after both; German dictionary order does not.
const QStringList &surnames()
{
    static const QStringList l{
        QStringLiteral("Müller"), QStringLiteral("Schmidt"), QStringLiteral("Schneider"), QStringLiteral("Fischer"),
        QStringLiteral("Weber"), QStringLiteral("Meyer"), QStringLiteral("Wagner"), QStringLiteral("Becker"),
        QStringLiteral("Schulz"), QStringLiteral("Hoffmann"), QStringLiteral("Schäfer"), QStringLiteral("Koch"),
        QStringLiteral("Bauer"), QStringLiteral("Richter"), QStringLiteral("Klein"), QStringLiteral("Wolf"),
        QStringLiteral("Schröder"), QStringLiteral("Neumann"), QStringLiteral("Schwarz"),
        QStringLiteral("Zimmermann"), QStringLiteral("Braun"), QStringLiteral("Krüger"), QStringLiteral("Hofmann"),
        QStringLiteral("Hartmann"), QStringLiteral("Lange"), QStringLiteral("Schmitt"), QStringLiteral("Werner"),
        QStringLiteral("Schmitz"), QStringLiteral("Krause"), QStringLiteral("Meier"), QStringLiteral("Lehmann"),
        QStringLiteral("Schmid"), QStringLiteral("Schulze"), QStringLiteral("Maier"), QStringLiteral("Köhler"),
        QStringLiteral("Herrmann"), QStringLiteral("König"), QStringLiteral("Walter"), QStringLiteral("Mayer"),
        QStringLiteral("Huber"), QStringLiteral("Kaiser"), QStringLiteral("Fuchs"), QStringLiteral("Peters"),
        QStringLiteral("Lang"), QStringLiteral("Scholz"), QStringLiteral("Möller"), QStringLiteral("Weiß"),
        QStringLiteral("Jung"), QStringLiteral("Hahn"), QStringLiteral("Vogel"), QStringLiteral("Friedrich"),
        QStringLiteral("Günther"), QStringLiteral("Jäger"), QStringLiteral("Förster"), QStringLiteral("Gärtner"),
        QStringLiteral("Böhm"), QStringLiteral("Kühn"), QStringLiteral("Brandt"), QStringLiteral("Haas"),
        QStringLiteral("Sommer"), QStringLiteral("Öztürk"), QStringLiteral("Özdemir"), QStringLiteral("Ölschläger"),
        QStringLiteral("Übelacker"), QStringLiteral("Ünal"), QStringLiteral("Ückermann"), QStringLiteral("Äbischer"),
        QStringLiteral("Ärmbrecht"), QStringLiteral("von Bergen"), QStringLiteral("van Dijk"),
        QStringLiteral("de Vries"), QStringLiteral("von der Heide"), QStringLiteral("zur Nieden"),
        QStringLiteral("Kowalski"), QStringLiteral("Yılmaz"), QStringLiteral("Nguyen"),
    };
    return l;
}

// Each pattern holds exactly one "%1", to be replaced with QString::arg(): "Rechtsanwälte %1 &
// Partner" and "Weiß" give "Rechtsanwälte Weiß & Partner". A new entry without the marker would
// make arg() print a warning and return the text without the surname. Fill the pattern before
// making a slug, as asciiSlug() drops the percent sign but keeps the digit: "Autohaus %1" would
// become "autohaus-1".
const QStringList &firmPatterns()
{
    static const QStringList l{
        QStringLiteral("%1 Haustechnik GmbH"), QStringLiteral("%1 Elektrotechnik GmbH"),
        QStringLiteral("%1 Bedachungen KG"), QStringLiteral("%1 & Söhne OHG"), QStringLiteral("%1 Steuerberatung"),
        QStringLiteral("%1 Logistik GmbH & Co. KG"), QStringLiteral("%1 Maschinenbau AG"),
        QStringLiteral("%1 Metallbau e.K."), QStringLiteral("%1 Immobilien GbR"),
        QStringLiteral("%1 Gebäudereinigung"), QStringLiteral("%1 Druck + Medien GmbH"),
        QStringLiteral("%1 Sanitär und Heizung"), QStringLiteral("Autohaus %1"), QStringLiteral("Bäckerei %1"),
        QStringLiteral("Zahnarztpraxis Dr. %1"), QStringLiteral("Rechtsanwälte %1 & Partner"),
        QStringLiteral("Hotel %1"), QStringLiteral("Gärtnerei %1"), QStringLiteral("Metzgerei %1"),
        QStringLiteral("Tischlerei %1"), QStringLiteral("Ingenieurbüro %1"), QStringLiteral("Architekturbüro %1"),
        QStringLiteral("Apotheke %1"), QStringLiteral("Fahrschule %1"), QStringLiteral("Öko-Energie %1 GmbH"),
        QStringLiteral("Ölhandel %1"), QStringLiteral("Übersetzungsbüro %1"), QStringLiteral("Überdachungen %1 e.K."),
        QStringLiteral("Änderungsschneiderei %1"), QStringLiteral("Ärztliche Praxis Dr. %1"),
        QStringLiteral("Ökohof %1"), QStringLiteral("Übungsleiter-Akademie %1"), QStringLiteral("bau-team %1 GmbH"),
        QStringLiteral("elektro %1"), QStringLiteral("kreativagentur %1"), QStringLiteral("dental-labor %1"),
        QStringLiteral("e-motion Fahrschule %1"), QStringLiteral("die Raumgestalter %1"),
    };
    return l;
}

// Same rule of one "%1" per entry, but the value is a town's name. Town names can have several
// words, so results may be long, as in "Volkshochschule Freiburg im Breisgau".
const QStringList &townFirmPatterns()
{
    static const QStringList l{
        QStringLiteral("Stadtwerke %1"), QStringLiteral("Gemeindeverwaltung %1"), QStringLiteral("Ärztehaus %1"),
        QStringLiteral("Ökumenisches Zentrum %1"), QStringLiteral("Überland-Spedition %1"),
        QStringLiteral("Volkshochschule %1"), QStringLiteral("Sportverein %1 e.V."),
        QStringLiteral("Wohnungsbau %1 eG"), QStringLiteral("netzwerk %1 e.V."), QStringLiteral("datenwerk %1 GmbH"),
        QStringLiteral("bits & bytes %1"), QStringLiteral("sanitär plus %1"),
    };
    return l;
}

// Street names only, with no house number in any entry. Some are phrases, such as "Am Markt" or
// "Auf der Höhe", so code that splits an address at the first space would cut them apart.
const QStringList &streets()
{
    static const QStringList l{
        QStringLiteral("Hauptstraße"), QStringLiteral("Bahnhofstraße"), QStringLiteral("Schulstraße"),
        QStringLiteral("Gartenweg"), QStringLiteral("Mühlenweg"), QStringLiteral("Am Markt"),
        QStringLiteral("Kirchplatz"), QStringLiteral("Lindenallee"), QStringLiteral("Goethestraße"),
        QStringLiteral("Schillerstraße"), QStringLiteral("Industriestraße"), QStringLiteral("Gewerbering"),
        QStringLiteral("Birkenweg"), QStringLiteral("Rosenstraße"), QStringLiteral("Bergstraße"),
        QStringLiteral("Waldstraße"), QStringLiteral("Königstraße"), QStringLiteral("Ringstraße"),
        QStringLiteral("Dorfstraße"), QStringLiteral("Am Südhang"), QStringLiteral("Überseering"),
        QStringLiteral("Ölmühlenweg"), QStringLiteral("Brückenstraße"), QStringLiteral("Auf der Höhe"),
        QStringLiteral("Lange Straße"), QStringLiteral("Im Gewerbepark"), QStringLiteral("Friedrich-Ebert-Straße"),
    };
    return l;
}

// Postcode, name and area code of a row belong together, so take a whole Town instead of mixing
// fields from different rows. An area code does not identify a town: Fürth and Nürnberg both have
// 0911.
const QVector<Town> &towns()
{
    // The braces fill Town in its declared order: plz, name, areaCode. All three are QString, so
    // swapped values would still compile. The codes are text because leading zeros count:
    // Dresden's 01067 would turn into 1067 as a number. Area codes also vary in length, from 089
    // to 04131.
    static const QVector<Town> l{
        {QStringLiteral("50667"), QStringLiteral("Köln"), QStringLiteral("0221")},
        {QStringLiteral("40210"), QStringLiteral("Düsseldorf"), QStringLiteral("0211")},
        {QStringLiteral("48143"), QStringLiteral("Münster"), QStringLiteral("0251")},
        {QStringLiteral("97070"), QStringLiteral("Würzburg"), QStringLiteral("0931")},
        {QStringLiteral("37073"), QStringLiteral("Göttingen"), QStringLiteral("0551")},
        {QStringLiteral("21335"), QStringLiteral("Lüneburg"), QStringLiteral("04131")},
        {QStringLiteral("90762"), QStringLiteral("Fürth"), QStringLiteral("0911")},
        {QStringLiteral("23552"), QStringLiteral("Lübeck"), QStringLiteral("0451")},
        {QStringLiteral("35390"), QStringLiteral("Gießen"), QStringLiteral("0641")},
        {QStringLiteral("72070"), QStringLiteral("Tübingen"), QStringLiteral("07071")},
        {QStringLiteral("49074"), QStringLiteral("Osnabrück"), QStringLiteral("0541")},
        {QStringLiteral("66111"), QStringLiteral("Saarbrücken"), QStringLiteral("0681")},
        {QStringLiteral("90402"), QStringLiteral("Nürnberg"), QStringLiteral("0911")},
        {QStringLiteral("80331"), QStringLiteral("München"), QStringLiteral("089")},
        {QStringLiteral("88662"), QStringLiteral("Überlingen"), QStringLiteral("07551")},
        {QStringLiteral("75248"), QStringLiteral("Ölbronn-Dürrn"), QStringLiteral("07237")},
        {QStringLiteral("75443"), QStringLiteral("Ötisheim"), QStringLiteral("07041")},
        {QStringLiteral("52531"), QStringLiteral("Übach-Palenberg"), QStringLiteral("02451")},
        {QStringLiteral("33602"), QStringLiteral("Bielefeld"), QStringLiteral("0521")},
        {QStringLiteral("33098"), QStringLiteral("Paderborn"), QStringLiteral("05251")},
        {QStringLiteral("99084"), QStringLiteral("Erfurt"), QStringLiteral("0361")},
        {QStringLiteral("01067"), QStringLiteral("Dresden"), QStringLiteral("0351")},
        {QStringLiteral("04109"), QStringLiteral("Leipzig"), QStringLiteral("0341")},
        {QStringLiteral("08056"), QStringLiteral("Zwickau"), QStringLiteral("0375")},
        {QStringLiteral("24103"), QStringLiteral("Kiel"), QStringLiteral("0431")},
        {QStringLiteral("28195"), QStringLiteral("Bremen"), QStringLiteral("0421")},
        {QStringLiteral("30159"), QStringLiteral("Hannover"), QStringLiteral("0511")},
        {QStringLiteral("34117"), QStringLiteral("Kassel"), QStringLiteral("0561")},
        {QStringLiteral("36037"), QStringLiteral("Fulda"), QStringLiteral("0661")},
        {QStringLiteral("55116"), QStringLiteral("Mainz"), QStringLiteral("06131")},
        {QStringLiteral("54290"), QStringLiteral("Trier"), QStringLiteral("0651")},
        {QStringLiteral("79098"), QStringLiteral("Freiburg im Breisgau"), QStringLiteral("0761")},
        {QStringLiteral("89073"), QStringLiteral("Ulm"), QStringLiteral("0731")},
        {QStringLiteral("93047"), QStringLiteral("Regensburg"), QStringLiteral("0941")},
        {QStringLiteral("94032"), QStringLiteral("Passau"), QStringLiteral("0851")},
        {QStringLiteral("18055"), QStringLiteral("Rostock"), QStringLiteral("0381")},
        {QStringLiteral("14467"), QStringLiteral("Potsdam"), QStringLiteral("0331")},
        {QStringLiteral("59065"), QStringLiteral("Hamm"), QStringLiteral("02381")},
    };
    return l;
}

// The longest entries, "Projektleiter" and "Praxisleitung", have 13 characters, one below the
// limit stated in the header. "Geschäftsf." is cut short for that reason: "Geschäftsführer" would
// need 15.
const QStringList &roles()
{
    static const QStringList l{
        QStringLiteral("Inhaber"), QStringLiteral("Geschäftsf."), QStringLiteral("Einkauf"),
        QStringLiteral("IT-Leitung"), QStringLiteral("Buchhaltung"), QStringLiteral("Technik"),
        QStringLiteral("Sekretariat"), QStringLiteral("Empfang"), QStringLiteral("Projektleiter"),
        QStringLiteral("Hausmeister"), QStringLiteral("Praxisleitung"), QStringLiteral("Büro"),
    };
    return l;
}

// Fragments without closing punctuation, so that an action can follow after a space: "Firewall"
// and "geprüft" give "Firewall geprüft". A full stop can still occur inside an entry, as in
// "Kopierer 2. OG", so it does not mark the end of a sentence.
const QStringList &workObjects()
{
    static const QStringList l{
        QStringLiteral("Server"), QStringLiteral("Drucker im Empfang"), QStringLiteral("Firewall"),
        QStringLiteral("Telefonanlage"), QStringLiteral("Arbeitsplatz Buchhaltung"), QStringLiteral("WLAN im Lager"),
        QStringLiteral("Kassensystem"), QStringLiteral("E-Mail-Postfach"), QStringLiteral("Datensicherung"),
        QStringLiteral("Warenwirtschaft"), QStringLiteral("Notebook Geschäftsführung"),
        QStringLiteral("Switch im Serverraum"), QStringLiteral("Heizungssteuerung"),
        QStringLiteral("Zeiterfassungsterminal"), QStringLiteral("Kopierer 2. OG"), QStringLiteral("Webseite"),
        QStringLiteral("VPN-Zugang"), QStringLiteral("Virenschutz"), QStringLiteral("Benutzerkonten"),
        QStringLiteral("Netzlaufwerke"), QStringLiteral("Überwachungskamera"), QStringLiteral("Außenstelle"),
        QStringLiteral("Übergabeprotokoll"), QStringLiteral("Ölbrenner-Steuerung"),
    };
    return l;
}

// Written to stand after a work object, hence the lower-case participles. Entries with their own
// noun, such as "Fehler behoben", start with a capital.
const QStringList &workActions()
{
    static const QStringList l{
        QStringLiteral("geprüft"), QStringLiteral("eingerichtet"), QStringLiteral("aktualisiert"),
        QStringLiteral("Fehler behoben"), QStringLiteral("ausgetauscht"), QStringLiteral("neu installiert"),
        QStringLiteral("konfiguriert"), QStringLiteral("Störung analysiert"), QStringLiteral("gewartet"),
        QStringLiteral("dokumentiert"), QStringLiteral("Updates eingespielt"), QStringLiteral("umgezogen"),
        QStringLiteral("Zugänge angelegt"), QStringLiteral("gesichert und überprüft"),
        QStringLiteral("Rückfrage geklärt"), QStringLiteral("Größe angepasst"),
    };
    return l;
}

// Unlike the objects and actions, these are closed with a full stop and can be appended to a
// description as they are. One contains a comma, which needs quoting if the text goes into
// comma-separated output.
const QStringList &workRemarks()
{
    static const QStringList l{
        QStringLiteral("Kunde eingewiesen."), QStringLiteral("Termin für Folgearbeiten vereinbart."),
        QStringLiteral("Ersatzteil bestellt."), QStringLiteral("Alles läuft wieder."),
        QStringLiteral("Übergabe an Kollegen."), QStringLiteral("Größere Änderungen nötig, Angebot folgt."),
        QStringLiteral("Rücksprache mit der Geschäftsführung."), QStringLiteral("Test erfolgreich."),
    };
    return l;
}

// Each note is complete in itself and carries its own full stop, so it needs no other list to be
// readable.
const QStringList &notes()
{
    static const QStringList l{
        QStringLiteral("Kunde wünscht Rückruf."), QStringLiteral("Zugangsdaten im Tresor hinterlegt."),
        QStringLiteral("Material noch nicht berechnet."), QStringLiteral("Termin auf Wunsch des Kunden verschoben."),
        QStringLiteral("Schlüssel beim Hausmeister abholen."),
    };
    return l;
}

// Titles are not unique to this list: "Telefonanlage", "Kassensystem" and "Datensicherung" are
// also work objects, so a text search for them can hit both projects and work records. "umbau
// Büro" starts in lower case and sorts after the capitalised topics in plain code-point order.
const QStringList &projectTopics()
{
    static const QStringList l{
        QStringLiteral("Wartung"), QStringLiteral("Netzwerkumbau"), QStringLiteral("Serverumzug"),
        QStringLiteral("Einrichtung Arbeitsplätze"), QStringLiteral("Telefonanlage"),
        QStringLiteral("Umstellung Betriebssystem"), QStringLiteral("Datensicherung"),
        QStringLiteral("Bürovernetzung"), QStringLiteral("Kassensystem"), QStringLiteral("Videoüberwachung"),
        QStringLiteral("Brandmeldeanlage"), QStringLiteral("Elektroinstallation"),
        QStringLiteral("Überprüfung Brandschutz"), QStringLiteral("Änderung Netzwerkplan"),
        QStringLiteral("Ölheizung Austausch"), QStringLiteral("umbau Büro"), QStringLiteral("Support"),
        QStringLiteral("Schulung"),
    };
    return l;
}

// Short place names to go with a topic, for example "Netzwerkumbau" with "Halle 2". They carry no
// preposition or separator, so the caller has to supply one.
const QStringList &projectPlaces()
{
    static const QStringList l{
        QStringLiteral("Lager"), QStringLiteral("Verwaltung"), QStringLiteral("Halle 2"), QStringLiteral("Praxis"),
        QStringLiteral("Werkstatt"), QStringLiteral("Empfang"), QStringLiteral("Außenstelle"),
        QStringLiteral("Neubau"), QStringLiteral("Obergeschoss"),
    };
    return l;
}

// Calendar order matters here: the index is the month number minus one, so month 3 is at index 2,
// "März". QDate::month() counts from 1 and returns 0 for an invalid date, which would give index
// -1.
const QStringList &monthNames()
{
    static const QStringList l{
        QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"), QStringLiteral("April"),
        QStringLiteral("Mai"), QStringLiteral("Juni"), QStringLiteral("Juli"), QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("Oktober"), QStringLiteral("November"),
        QStringLiteral("Dezember"),
    };
    return l;
}

// Works in one pass over the lower-cased text, then trims the end: "Rechtsanwälte Weiß & Partner"
// becomes "rechtsanwaelte-weiss-partner". Different names can share a slug ("Weiß" and "Weiss"),
// so it is no unique key. Text without a usable character, such as "&", gives an empty string,
// which a caller building an address must expect.
QString asciiSlug(const QString &s)
{
    QString out;
    // Each ä, ö, ü or ß grows by one character, so "Ölschläger" goes from 10 to 12. Four spare
    // places cover four such letters; beyond that the string just reallocates.
    out.reserve(s.size() + 4);
    // Lower-casing first lets "Ö" and "ö" share one case below. QString::toLower() ignores the
    // system locale, so "I" becomes "i" on a Turkish system too.
    for (const QChar c : s.toLower()) {
        // Compares single UTF-16 units, so only precomposed letters match. An "o" followed by a
        // combining diaeresis keeps the "o" and loses the mark, giving "jorg" instead of "joerg".
        switch (c.unicode()) {
        case 0x00E4: out += QLatin1String("ae"); break; // ä
        case 0x00F6: out += QLatin1String("oe"); break; // ö
        case 0x00FC: out += QLatin1String("ue"); break; // ü
        case 0x00DF: out += QLatin1String("ss"); break; // ß
        // Already lower case, so toLower() leaves it as it is; without this case "Yılmaz" would
        // come out as "ylmaz".
        case 0x0131: out += QLatin1Char('i'); break;    // ı
        case 0x015F: out += QLatin1Char('s'); break;    // ş
        case ' ':
        case '-':
            // Skips a hyphen at the start and after another hyphen. In "Koch & Co" the first space
            // writes one, "&" is dropped and the second space adds nothing: "koch-co".
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('-')))
                out += QLatin1Char('-');
            break;
        default:
            // Explicit ASCII ranges, because QChar::isLetterOrNumber() would also accept letters
            // such as "é". Whatever fails the test is dropped without a separator, so "e.K."
            // becomes "ek".
            if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                out += c;
        }
    }
    // A separator is written before it is known whether anything follows, so input ending in a
    // space or in " &" leaves a hyphen to remove here.
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

} // namespace lb::bench::words
