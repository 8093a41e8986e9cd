#pragma once
// The table behind the entry points that cross subsystems (core/app/Globals.h, core/app/Pickers.h). Each
// subsystem fills in its own fields in its one registration function, which the program's start-up calls
// (RegisterAllWindows, app/AllWindows.h); so each window library links on the layers below it alone. Calling
// an entry point that no subsystem filled in throws MissingEntryPoint with its name, at the first call.
#include <QString>
#include <functional>
#include <stdexcept>

class QPainter;
class QRect;
class QWidget;

namespace lb {

class Dataset;
struct ArticleChoice;
struct CustomerChoice;
struct HoursReportChoice;
struct NewProjectChoice;
struct NewToDoChoice;
struct ProjectChoice;
struct ProjectPickRequest;
enum class ProjectCreation;

struct EntryPoints {
    // work records (records)
    bool (*CreateWorkRecord)(Dataset &std, int ProjectId, int KdNr, int ToDoId, QWidget *owner) = nullptr;
    QWidget *(*OpenOwnedWorkRecord)(int id, QWidget *owner) = nullptr;
    QWidget *(*NewOwnedWorkRecord)(int ProjectId, int KdNr, int ToDoId, QWidget *owner) = nullptr;
    bool (*DeleteWorkRecordAsked)(int id) = nullptr;
    bool (*ChooseHoursReport)(int presetKdNr, HoursReportChoice *out, QWidget *owner) = nullptr;
    bool (*ChooseNewProject)(int presetKdNr, NewProjectChoice *out, QWidget *owner) = nullptr;
    bool (*ChooseNewToDo)(NewToDoChoice *out, QWidget *owner) = nullptr;
    void (*CreateWorkRecordInSharedWindow)(int ProjectId, int KdNr, int ToDoId) = nullptr;
    bool (*ShowWorkRecordWithNavigator)(int id) = nullptr;
    void (*ShowProjectWorkRecord)(int projectId, int recordId) = nullptr;
    void (*ImportTimeEntries)(int projectId, int kdNr, QWidget *owner) = nullptr;

    // projects (projects)
    bool (*ShowProjectById)(int projectId) = nullptr;
    bool (*ShowProjectByNr)(int nr) = nullptr;
    ProjectCreation (*CreateProjectFor)(int kdNr) = nullptr;
    bool (*CloseProjectWindow)() = nullptr;
    bool (*PickProject)(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent) = nullptr;

    // customers (customers)
    int (*OpenCustomerKdNr)() = nullptr;
    bool (*ArticleDataAvailable)() = nullptr;
    bool (*PickArticle)(ArticleChoice *out, QWidget *owner) = nullptr;
    bool (*PickCustomer)(int presetKdNr, CustomerChoice *out, QWidget *parent) = nullptr;
    bool (*PickContact)(int kdNr, QString *partner, QWidget *parent) = nullptr;
    bool (*PickTodo)(int kdNr, int *todoId, QWidget *parent) = nullptr;

    // print procedures (reports)
    void (*ArbeitsnachweisDrucken)(int Id, int Nr, bool Vorschau, bool Blanko) = nullptr;
    void (*HardwarelisteDrucken)(int ProjektId, const QString &Titel, const QString &KundeText,
                                 const QString &ProjektText, bool Vorschau) = nullptr;
    void (*HardwarelistePDF)(int ProjektId, const QString &Titel, const QString &KundeText,
                             const QString &ProjektText) = nullptr;
    void (*ProjektabrechnungAusgeben)(int ProjektId, const QString &Titel, int Modus, bool Druckdialog,
                                      QString &PdfDatei) = nullptr;
    void (*StundenOhneProjektDrucken)(int KdNr, const QString &Titel, bool Vorschau, bool MitText) = nullptr;
    void (*AufschlagsabrechnungAusgeben)(int ProjektId, const QString &Titel, const QString &KundeText, int Modus,
                                         QString &PdfDatei) = nullptr;
    void (*ProjektuebersichtDrucken)(Dataset *projektliste, const QString &Titel) = nullptr;
    void (*MitarbeiterStundenVorschau)(Dataset *MATimeB, const QString &Titel) = nullptr;
    bool (*PrintPicture)(const std::function<void(QPainter &, const QRect &)> &paint, bool landscape,
                         QWidget *owner) = nullptr;
};

// The program's one table.
EntryPoints &entryPoints();

// A call of an entry point that no subsystem filled in: a subsystem's registration function was not called
// (or does not fill that field in).
class MissingEntryPoint : public std::logic_error {
public:
    explicit MissingEntryPoint(const char *name);
};

template <class F>
F filledIn(F f, const char *name)
{
    if (!f)
        throw MissingEntryPoint(name);
    return f;
}

} // namespace lb

// The function filled in for entry point `name`, as the inline callers in Globals.h and Pickers.h call it.
#define LB_ENTRY_POINT(name) ::lb::filledIn(::lb::entryPoints().name, #name)
