#pragma once
// The text blocks of a firm design: the folder TxtFolder + design key with "std.sys" (section
// "Dateinamen": "Text" header file, "Logo" picture file, "LogoX" logo offset), the header rich text,
// the logo and the footer texts "Fuss1.txt".."Fuss4.txt".
#include <QString>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace lb {

class ReportPicture;

struct FirmDesign {
    QString key;
    QString folder;                   // with trailing '/'; empty when the key was refused
    bool refused = false;             // the key is no plain folder name
    QString textFile = QStringLiteral("Kopf.rtf");
    QString logoFile = QStringLiteral("logo.emf");
    int logoX = 200;
    // Header and logo are shared by every sheet that loads the design until their file changes.
    std::shared_ptr<QTextDocument> header;     // null when missing
    std::shared_ptr<const ReportPicture> logo; // null when missing
    QStringList footers{QString(), QString(), QString(), QString()};
    // "file: reason" for every block that could not be used, and "file: ..." for what of a block could not
    // be shown (drawings, unreadable pictures), one line per block.
    QStringList problems;

    // The one message about what is missing; empty when everything was found.
    QString message() const;
};

// A name that stays inside its folder: not empty, no "/", "\" or "..", not "." .
bool IsPlainFolderName(const QString &name);

// Reads a design; what cannot be read is left out and noted in `problems`.
// The folder and file names are matched without regard to letter case, as on Windows file systems.
FirmDesign LoadFirmDesign(const QString &key, const QString &txtFolder);

// A text block file: Windows-1252 as Windows programs write them, or UTF-8 (DecodeText). A file that is
// no text (IsTextData) is refused.
bool ReadTextBlock(const QString &path, QString *text, QString *error = nullptr);

// `name` inside `folder`, matched without regard to letter case; empty when there is none.
QString FindFileNoCase(const QString &folder, const QString &name);

} // namespace lb
