/*
 * Loads a text file into the memo and decides on leaving whether it must be written back. LoadFile
 * and save keep m_saved, m_fileExists and m_unreadable in step with the file, and done compares
 * the memo with them. Beenden1, Esc and the title bar's close button all reach done through
 * QDialog's reject, so saving on closing has its one place there.
 */
#include "customers/Textshow.h"

#include "core/data/Prompter.h"
#include "core/data/TextFiles.h"

#include <QPlainTextEdit>

namespace lb {

QPointer<TFTextshow> FTextshow;

TFTextshow::TFTextshow(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    // The actions live in the menu bar, so Ctrl+S works while the memo has the focus.
    addAction(Speichern1);
    connect(Speichern1, &QAction::triggered, this, [this] { Speichern1Click(); });
    connect(Beenden1, &QAction::triggered, this, &TFTextshow::Beenden1Click);
    FTextshow = this;
}

TFTextshow::~TFTextshow() = default;

bool TFTextshow::LoadFile(const QString &fileName)
{
    FileName = fileName;
    QString text, error;
    m_unreadable = !ReadTextFile(fileName, &text, &m_fileExists, &error);
    if (m_unreadable) {
        prompter().error(error);
        return false;
    }
    Memo1->setPlainText(text);
    m_saved = text;
    return true;
}

bool TFTextshow::save(QString *error)
{
    const QString text = Memo1->toPlainText();
    if (!WriteTextFile(FileName, text, error))
        return false;
    // Updated only after a successful write, so after a failed save the text still counts as
    // changed and done tries again.
    m_saved = text;
    m_fileExists = true;
    m_unreadable = false;
    return true;
}

bool TFTextshow::Speichern1Click()
{
    QString error;
    if (save(&error))
        return true;
    prompter().error(QStringLiteral("Der Text konnte nicht gespeichert werden.\n%1").arg(error));
    return false;
}

void TFTextshow::Beenden1Click()
{
    close();
}

void TFTextshow::done(int result)
{
    // A file that could not be read is not overwritten by the empty text shown instead.
    const QString text = Memo1->toPlainText();
    // A missing file with an empty memo is therefore created empty, while an unreadable one is
    // written only once the text differs from m_saved.
    const bool write = m_unreadable ? text != m_saved : (text != m_saved || !m_fileExists);
    QString error;
    if (write && !save(&error)
        && prompter().askYesNo(QStringLiteral("Der Text konnte nicht gespeichert werden.\n%1\n\nTrotzdem schließen? "
                                              "Die Änderungen gehen dann verloren.")
                                   .arg(error),
                               true)
               != Answer::Yes)
        return;
    QDialog::done(result);
}

} // namespace lb
