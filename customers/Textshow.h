#pragma once
// A plain text window for one text file: the long note of a history entry or the list of note types. The
// file holds Windows-1252 lines ended by CR LF. Closing saves the text, but only when it changed or the file
// does not exist yet, so closing an unchanged note keeps what another user saved meanwhile. A save that
// fails says why; on closing it asks whether to close anyway, and No keeps the window with its text.
#include "ui_Textshow.h"

#include <QDialog>
#include <QPointer>

namespace lb {

class TFTextshow : public QDialog, public ::Ui::TFTextshow {
    Q_OBJECT
public:
    explicit TFTextshow(QWidget *parent = nullptr);
    ~TFTextshow() override;

    // The file shown and saved.
    QString FileName;

    // Shows the file's lines; a missing file leaves the text empty. False when the file cannot be read (the
    // message was shown); the text stays empty then and closing does not overwrite the file.
    bool LoadFile(const QString &fileName);
    // Writes the text to FileName, replacing the file; false when that failed (the message was shown).
    bool Speichern1Click();
    void Beenden1Click();

    void done(int result) override;

private:
    bool save(QString *error);
    QString m_saved;          // the text as the file holds it
    bool m_fileExists = false;
    bool m_unreadable = false; // the file exists but could not be read
};

// The text window of the current modal run.
extern QPointer<TFTextshow> FTextshow;

} // namespace lb
