#pragma once
// Customer picker "Adressliste": customers from the template "lb-Adressliste.txt" with letter tabs,
// a prefix search and sorting by column title. Callers outside customers/ use lb::PickCustomer.
#include "core/controls/PickerDialog.h"
#include "core/controls/TabStrip.h"
#include "core/app/Pickers.h"
#include "ui_Adressliste.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

namespace lb {

class TFAdressliste : public PickerDialog, public Ui::TFAdressliste {
    Q_OBJECT
public:
    explicit TFAdressliste(QWidget *parent = nullptr);

    static constexpr const char *TemplateFile = "lb-Adressliste.txt";
    // The columns the list may be sorted by.
    static const QStringList &SortFields();

    // Runs the picker modally; on OK fills `out` and returns true. presetKdNr > 0 selects that customer.
    static bool Pick(int presetKdNr, CustomerChoice *out, QWidget *parent = nullptr);

    // Results, valid after OK.
    int SelectedKdNr = -1;
    QString SelectedName;

    // The list (the widgets come from the form and the picker frame).
    Dataset *QAdressen;

    // Reloads the list from the template, ordered by `field` (one of SortFields), keeping the filter.
    // Throws DbError when the template or the statement fails; an unknown field is ignored.
    void SortBy(const QString &field);
    QString sortField() const { return m_sortField; }
    // The condition in force ("" when the list is unfiltered).
    QString filterText() const { return m_filter; }

    // Customer to put the list on when it is shown (-1: none).
    void setPreset(int kdNr) { m_preset = kdNr; }

    // Handlers. Those run by a signal may throw DbError; their connection shows it.
    void FormShow();
    void controlChange(int index);
    void sucheChange(const QString &text);
    // Empties the search field; runs when the focus moves into it from another control of the dialog.
    void sucheEnter();
    void Button1Click();
    void DBGrid2DblClick();
    void DBGrid2TitleClick(const QString &field);

    // Letter-tab and search conditions over the template's columns; values go into `params`.
    // Both match names as the German order files them (Db::germanFolded).
    static QString LetterCondition(const QSqlDatabase &db, int tabIndex, QVariantMap *params);
    static QString SearchCondition(const QSqlDatabase &db, const QString &typed, QVariantMap *params);

protected:
    void okClicked() override { Button1Click(); }
    void shown() override { FormShow(); }
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void setFilter(const QString &condition, const QVariantMap &params);
    void reload();

    QString m_sortField = QStringLiteral("Name1");
    QString m_filter;
    QVariantMap m_filterParams;
    int m_preset = -1;
};

} // namespace lb
